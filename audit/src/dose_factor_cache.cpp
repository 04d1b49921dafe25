#include "tolvan/audit/dose_factor_cache.hpp"

#include "tolvan/hash/fnv1a.hpp"

#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace tolvan::audit {
namespace {

constexpr const char* header = "tolvan dose factor 2";
constexpr const char* digestPrefix = "digest ";

std::string number(double value)
{
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// The digest of an entry's lines before it: they hold the key and the version, so an
// entry copied to another exposure's name is found out too.
std::string digestOf(const std::string& content)
{
    return tolvan::hash::fnv1aHex(content);
}

// The whole text as a number, or none (strtod alone would take "0.3junk").
std::optional<double> numberText(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE)
        return std::nullopt;
    return value;
}

// The entry's factor, or why it cannot be believed.
CacheEntry parseEntry(const std::string& text, const std::string& expectedKey, const std::string& version)
{
    CacheEntry entry;
    const std::size_t digestAt = text.rfind(std::string("\n") + digestPrefix);
    if (text.rfind("tolvan dose factor ", 0) == 0 && text.rfind(header, 0) != 0) {
        entry.damage = "an entry of an earlier format";
        return entry;
    }
    if (digestAt == std::string::npos) {
        entry.damage = "no digest";
        return entry;
    }
    const std::string content = text.substr(0, digestAt + 1);
    if (text.substr(digestAt + 1) != digestPrefix + digestOf(content) + "\n") {
        entry.damage = "the digest does not match its content";
        return entry;
    }
    std::istringstream in(content);
    std::string headerLine, keyLine, versionLine, values, note;
    std::getline(in, headerLine);
    std::getline(in, keyLine);
    std::getline(in, versionLine);
    std::getline(in, values);
    std::getline(in, note);
    if (headerLine != header || keyLine != "key " + expectedKey || versionLine != "version " + version ||
        note.rfind("note ", 0) != 0) {
        entry.damage = "not the entry of this exposure and calculator";
        return entry;
    }
    std::istringstream fields(values);
    std::string factorText, errorText, historiesText, hvlText, extra;
    fields >> factorText >> errorText >> historiesText >> hvlText;
    const auto factor = numberText(factorText), error = numberText(errorText), histories = numberText(historiesText);
    if (!factor || !error || !histories || hvlText.empty() || (fields >> extra)) {
        entry.damage = "its values are not four numbers";
        return entry;
    }
    DoseFactor found;
    found.perIncidentAirKerma = *factor;
    found.standardError = *error;
    found.histories = *histories;
    if (hvlText != "-") {
        found.hvlMm = numberText(hvlText);
        if (!found.hvlMm) {
            entry.damage = "its HVL is not a number";
            return entry;
        }
    }
    found.note = note.substr(5);
    if (const auto implausible = implausibleFactor(found)) {
        entry.damage = *implausible;
        return entry;
    }
    entry.factor = found;
    return entry;
}

}  // namespace

std::optional<std::string> implausibleFactor(const DoseFactor& factor)
{
    const double f = factor.perIncidentAirKerma;
    if (!std::isfinite(f) || f < 0.01 || f > 2)
        return "a factor of " + number(f) + " mGy per mGy, outside 0.01-2";
    const double relative = factor.standardError / f;
    if (!std::isfinite(relative) || relative < 1e-5 || relative > 0.5)
        return "a relative standard error of " + number(relative) + ", outside 1e-5 to 0.5";
    if (!std::isfinite(factor.histories) || factor.histories < 1 || factor.histories != std::floor(factor.histories))
        return "a history count of " + number(factor.histories) + ", not a positive whole number";
    if (factor.hvlMm && !(std::isfinite(*factor.hvlMm) && *factor.hvlMm > 0))
        return "an HVL of " + number(*factor.hvlMm) + " mm Al";
    return std::nullopt;
}

std::filesystem::path defaultCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "tolvan";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".cache" / "tolvan";
}

std::filesystem::path DoseFactorCache::fileFor(const ExposureKey& key, const std::string& version) const
{
    return folder_ / "dose-factors" / (shortHash(version + "\n" + key.text()) + ".txt");
}

CacheEntry DoseFactorCache::find(const ExposureKey& key, const std::string& version) const
{
    const std::filesystem::path file = fileFor(key, version);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return {};
    try {
        return parseEntry(tolvan::format::ReadWholeFile(file), key.text(), version);
    } catch (const tolvan::format::FileError& unreadable) {
        return {std::nullopt, unreadable.what()};
    }
}

void DoseFactorCache::store(const ExposureKey& key, const std::string& version, const DoseFactor& factor) const
{
    const std::filesystem::path file = fileFor(key, version);
    std::error_code made;
    std::filesystem::create_directories(file.parent_path(), made);
    if (made) {
        throw tolvan::format::FileError("the folder " +
                                        tolvan::exchange::escapedForMessage(file.parent_path().string()) +
                                        " cannot be made (" + made.message() + ")");
    }
    // The note is one line: a line break in it would end the entry's fields.
    std::string note = factor.note;
    for (char& c : note) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    const std::string content = std::string(header) + "\nkey " + key.text() + "\nversion " + version + "\n" +
        number(factor.perIncidentAirKerma) + " " + number(factor.standardError) + " " + number(factor.histories) + " " +
        (factor.hvlMm ? number(*factor.hvlMm) : "-") + "\nnote " + note + "\n";
    tolvan::exchange::writeWholeFile(file, content + digestPrefix + digestOf(content) + "\n");
}

CachedComputation factorsFor(const std::vector<ExposureKey>& keys, DoseFactorCalculator& calculator,
                             const DoseFactorCache& cache, const std::function<void(double)>& onProgress)
{
    using tolvan::exchange::quotedForMessage;
    CachedComputation result;
    result.factors.resize(keys.size());
    const std::string version = calculator.version();
    std::vector<ExposureKey> missing;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const CacheEntry entry = cache.find(keys[i], version);
        if (entry.factor) {
            result.factors[i] = *entry.factor;
            ++result.fromCache;
            continue;
        }
        if (!entry.damage.empty()) {
            result.notices.push_back("the cached dose factor " +
                                     quotedForMessage(cache.fileFor(keys[i], version).string()) + " cannot be used (" +
                                     tolvan::exchange::escapedForMessage(entry.damage) + "): computed again");
        }
        missing.push_back(keys[i]);
        places.push_back(i);
    }
    if (missing.empty())
        return result;
    const std::vector<DoseFactor> computed = calculator.compute(missing, onProgress);
    bool cacheWritable = true;
    for (std::size_t j = 0; j < missing.size(); ++j) {
        result.factors[places[j]] = computed[j];
        // A failure is reported, never kept: the next audit tries again.
        if (!computed[j].failure.empty()) {
            ++result.failed;
            continue;
        }
        ++result.computed;
        if (const auto implausible = implausibleFactor(computed[j])) {
            result.notices.push_back("the dose factor of " + missing[j].text() + " is not kept in the cache (" +
                                     *implausible + ")");
            continue;
        }
        if (!cacheWritable)
            continue;
        try {
            cache.store(missing[j], version, computed[j]);
        } catch (const std::exception& error) {
            // Once: every further entry would fail alike, and the audit's own files matter more.
            cacheWritable = false;
            result.notices.push_back("the cache " + quotedForMessage(cache.folder().string()) +
                                     " takes no new dose factor (" + tolvan::exchange::escapedForMessage(error.what()) +
                                     "): the factors computed now are not kept");
        }
    }
    return result;
}

}  // namespace tolvan::audit
