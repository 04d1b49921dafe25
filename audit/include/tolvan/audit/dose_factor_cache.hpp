#pragma once
// Dose factors kept on disk, one small file per exposure and calculator version, so that
// auditing the same exams again computes nothing new. An entry is believed only when its
// digest matches its content and key and its values are plausible for a conversion
// factor; any other entry is computed again and replaced.

#include "tolvan/audit/dose_factor_calculator.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::audit {

// --cache DIR, else ${XDG_CACHE_HOME:-~/.cache}/tolvan.
std::filesystem::path defaultCacheFolder();

// Why `factor` is no plausible glandular-tissue AGD per incident air kerma, if it is not:
// the factor must lie in 0.01 ... 2 mGy per mGy, its relative standard error in
// 1e-5 ... 0.5, the histories be a positive whole number and an HVL positive (all finite).
// The conversion factors of mammography lie between about 0.1 and 1; a value far outside
// is a damaged or hand-edited entry, not a dose.
std::optional<std::string> implausibleFactor(const DoseFactor& factor);

// What the cache holds for an exposure: a factor to use, or why the entry there is not
// used (none stands there: both empty).
struct CacheEntry {
    std::optional<DoseFactor> factor;
    std::string damage;  // "the digest does not match its content", "factor 3.4 outside 0.01-2", ...
};

class DoseFactorCache {
public:
    explicit DoseFactorCache(std::filesystem::path folder) : folder_(std::move(folder)) { }
    // The entry of `key` computed by `version`.
    CacheEntry find(const ExposureKey& key, const std::string& version) const;
    // Writes the factor whole (a reader never sees half a file), with the digest of its
    // content and key. Throws tolvan::format::FileError.
    void store(const ExposureKey& key, const std::string& version, const DoseFactor& factor) const;
    // The entry's file, for messages.
    std::filesystem::path fileFor(const ExposureKey& key, const std::string& version) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

struct CachedComputation {
    std::vector<DoseFactor> factors;  // in the order of the keys
    std::size_t computed = 0;         // calculated now, with a factor
    std::size_t fromCache = 0;
    std::size_t failed = 0;  // calculated now without a factor (DoseFactor::Failure)
    // For standard error, one line each: a damaged entry computed again, a cache that takes
    // no new entry (once), a factor not kept because it is implausible.
    std::vector<std::string> notices;
};

// The factors of `keys`: from the cache where it has a plausible entry, the others computed
// (all at once, so that they share the cores) and stored. A cache that cannot be written is
// a notice, not an end: the factors are still returned.
CachedComputation factorsFor(const std::vector<ExposureKey>& keys, DoseFactorCalculator& calculator,
                             const DoseFactorCache& cache, const std::function<void(double)>& onProgress);

}  // namespace tolvan::audit
