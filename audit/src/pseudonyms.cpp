#include "tolvan/audit/pseudonyms.hpp"

#include "tolvan/exchange/bounded_read.hpp"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QMessageAuthenticationCode>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvan::audit {
namespace {

namespace exchange = tolvan::exchange;

constexpr std::size_t keyBytes = 32;
constexpr std::size_t shortestKey = 16;
constexpr std::size_t longestKey = 4096;

std::runtime_error keyError(const std::filesystem::path& file, const std::string& what)
{
    return std::runtime_error(file.string() + ": " + what);
}

std::string randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::getrandom(bytes.data() + done, count - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error(std::string("no random bytes for the pseudonym key: ") + std::strerror(errno));
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

void makeFolders(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw keyError(folder, "cannot create the folder of the pseudonym key: " + error.message());
}

// Writes a new key under a temporary name and links it to `file`: the key appears whole or
// not at all, and an existing key (another audit's, made a moment before) is never replaced.
void createKey(const std::filesystem::path& file)
{
    makeFolders(file.parent_path());
    // mkostemp opens with O_EXCL and mode 0600: nobody else can have the file open.
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    const std::filesystem::path temporary = pattern;
    if (fd < 0)
        throw keyError(temporary, std::string("cannot create the pseudonym key: ") + std::strerror(errno));
    const std::string key = randomBytes(keyBytes);
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        throw keyError(temporary, std::string("cannot write the pseudonym key: ") + std::strerror(writeErrno));
    }
    const bool linked = ::link(temporary.c_str(), file.c_str()) == 0;
    const int linkErrno = errno;
    ::unlink(temporary.c_str());
    if (!linked && linkErrno != EEXIST)
        throw keyError(file, std::string("cannot store the pseudonym key: ") + std::strerror(linkErrno));
}

std::string readKey(const std::filesystem::path& file)
{
    std::string key;
    try {
        key = exchange::readRegularFile(file, longestKey + 1);
    } catch (const exchange::ReadRefusal& refusal) {
        if (refusal.kind() == exchange::ReadRefusal::Kind::NotRegular ||
            refusal.kind() == exchange::ReadRefusal::Kind::Folder) {
            throw keyError(file, "the pseudonym key is not a regular file");
        }
        if (refusal.kind() != exchange::ReadRefusal::Kind::TooLarge)
            throw keyError(file, std::string("cannot read the pseudonym key: ") + refusal.what());
    }
    if (key.size() < shortestKey || key.size() > longestKey) {
        throw keyError(file,
                       "a pseudonym key of " + std::to_string(shortestKey) + " to " + std::to_string(longestKey) +
                           " bytes is expected");
    }
    return key;
}

}  // namespace

Pseudonyms::Pseudonyms(std::string key) : key_(std::move(key)) { }

std::string Pseudonyms::of(const std::string& identifier) const
{
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray::fromStdString(identifier), QByteArray::fromStdString(key_), QCryptographicHash::Sha256);
    return mac.toHex().left(16).toStdString();
}

std::filesystem::path defaultPseudonymKeyFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::filesystem::path(config) / "tolvan" / "pseudonym-key";
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        throw std::runtime_error("no home folder for the pseudonym key (set HOME or give --pseudonym-key FILE)");
    return std::filesystem::path(home) / ".config" / "tolvan" / "pseudonym-key";
}

std::string loadPseudonymKey(const std::filesystem::path& file, bool createIfMissing)
{
    struct stat status { };
    if (createIfMissing && ::lstat(file.c_str(), &status) != 0 && errno == ENOENT)
        createKey(file);
    return readKey(file);
}

}  // namespace tolvan::audit
