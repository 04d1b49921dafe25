#pragma once
// Keyed pseudonyms of files, exams and irradiation events: HMAC-SHA-256 of the identifier
// under a secret key, so that someone who has the archive but not the key cannot find
// which file, study or event a row belongs to.

#include <filesystem>
#include <optional>
#include <string>

namespace tolvan::audit {

class Pseudonyms {
public:
    // A pseudonym is the first 16 hexadecimal digits of HMAC-SHA-256(key, identifier).
    explicit Pseudonyms(std::string key);
    std::string of(const std::string& identifier) const;

private:
    std::string key_;
};

// The per-user key: ${XDG_CONFIG_HOME:-~/.config}/tolvan/pseudonym-key.
std::filesystem::path defaultPseudonymKeyFile();

// The key in `file`; when `createIfMissing` and there is none, 32 random bytes are written
// first (mode 0600, published whole by a link so that two audits starting together agree on
// one key). Throws std::runtime_error for a key that cannot be read or made, or one shorter
// than 16 bytes.
std::string loadPseudonymKey(const std::filesystem::path& file, bool createIfMissing);

}  // namespace tolvan::audit
