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

namespace audit {
namespace {

constexpr const char* Header = "tolvan dose factor 2";
constexpr const char* DigestPrefix = "digest ";

std::string Number(double value)
{
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// The digest of an entry's lines before it: they hold the key and the version, so an
// entry copied to another exposure's name is found out too.
std::string DigestOf(const std::string& content)
{
    return tolvan::hash::fnv1aHex(content);
}

// The whole text as a number, or none (strtod alone would take "0.3junk").
std::optional<double> NumberText(const std::string& text)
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
CacheEntry ParseEntry(const std::string& text, const std::string& expectedKey, const std::string& version)
{
    CacheEntry entry;
    const std::size_t digestAt = text.rfind(std::string("\n") + DigestPrefix);
    if (text.rfind("tolvan dose factor ", 0) == 0 && text.rfind(Header, 0) != 0) {
        entry.Damage = "an entry of an earlier format";
        return entry;
    }
    if (digestAt == std::string::npos) {
        entry.Damage = "no digest";
        return entry;
    }
    const std::string content = text.substr(0, digestAt + 1);
    if (text.substr(digestAt + 1) != DigestPrefix + DigestOf(content) + "\n") {
        entry.Damage = "the digest does not match its content";
        return entry;
    }
    std::istringstream in(content);
    std::string headerLine, keyLine, versionLine, values, note;
    std::getline(in, headerLine);
    std::getline(in, keyLine);
    std::getline(in, versionLine);
    std::getline(in, values);
    std::getline(in, note);
    if (headerLine != Header || keyLine != "key " + expectedKey || versionLine != "version " + version ||
        note.rfind("note ", 0) != 0) {
        entry.Damage = "not the entry of this exposure and calculator";
        return entry;
    }
    std::istringstream fields(values);
    std::string factorText, errorText, historiesText, hvlText, extra;
    fields >> factorText >> errorText >> historiesText >> hvlText;
    const auto factor = NumberText(factorText), error = NumberText(errorText), histories = NumberText(historiesText);
    if (!factor || !error || !histories || hvlText.empty() || (fields >> extra)) {
        entry.Damage = "its values are not four numbers";
        return entry;
    }
    DoseFactor found;
    found.PerIncidentAirKerma = *factor;
    found.StandardError = *error;
    found.Histories = *histories;
    if (hvlText != "-") {
        found.HvlMm = NumberText(hvlText);
        if (!found.HvlMm) {
            entry.Damage = "its HVL is not a number";
            return entry;
        }
    }
    found.Note = note.substr(5);
    if (const auto implausible = ImplausibleFactor(found)) {
        entry.Damage = *implausible;
        return entry;
    }
    entry.Factor = found;
    return entry;
}

}  // namespace

std::optional<std::string> ImplausibleFactor(const DoseFactor& factor)
{
    const double f = factor.PerIncidentAirKerma;
    if (!std::isfinite(f) || f < 0.01 || f > 2)
        return "a factor of " + Number(f) + " mGy per mGy, outside 0.01-2";
    const double relative = factor.StandardError / f;
    if (!std::isfinite(relative) || relative < 1e-5 || relative > 0.5)
        return "a relative standard error of " + Number(relative) + ", outside 1e-5 to 0.5";
    if (!std::isfinite(factor.Histories) || factor.Histories < 1 || factor.Histories != std::floor(factor.Histories))
        return "a history count of " + Number(factor.Histories) + ", not a positive whole number";
    if (factor.HvlMm && !(std::isfinite(*factor.HvlMm) && *factor.HvlMm > 0))
        return "an HVL of " + Number(*factor.HvlMm) + " mm Al";
    return std::nullopt;
}

std::filesystem::path DefaultCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "tolvan";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".cache" / "tolvan";
}

std::filesystem::path DoseFactorCache::FileFor(const ExposureKey& key, const std::string& version) const
{
    return folder_ / "dose-factors" / (ShortHash(version + "\n" + key.Text()) + ".txt");
}

CacheEntry DoseFactorCache::Find(const ExposureKey& key, const std::string& version) const
{
    const std::filesystem::path file = FileFor(key, version);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return {};
    try {
        return ParseEntry(tolvan::format::ReadWholeFile(file), key.Text(), version);
    } catch (const tolvan::format::FileError& unreadable) {
        return {std::nullopt, unreadable.what()};
    }
}

void DoseFactorCache::Store(const ExposureKey& key, const std::string& version, const DoseFactor& factor) const
{
    const std::filesystem::path file = FileFor(key, version);
    std::error_code made;
    std::filesystem::create_directories(file.parent_path(), made);
    if (made) {
        throw tolvan::format::FileError("the folder " +
                                        tolvan::exchange::escapedForMessage(file.parent_path().string()) +
                                        " cannot be made (" + made.message() + ")");
    }
    // The note is one line: a line break in it would end the entry's fields.
    std::string note = factor.Note;
    for (char& c : note) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    const std::string content = std::string(Header) + "\nkey " + key.Text() + "\nversion " + version + "\n" +
        Number(factor.PerIncidentAirKerma) + " " + Number(factor.StandardError) + " " + Number(factor.Histories) + " " +
        (factor.HvlMm ? Number(*factor.HvlMm) : "-") + "\nnote " + note + "\n";
    tolvan::exchange::writeWholeFile(file, content + DigestPrefix + DigestOf(content) + "\n");
}

CachedComputation FactorsFor(const std::vector<ExposureKey>& keys, DoseFactorCalculator& calculator,
                             const DoseFactorCache& cache, const std::function<void(double)>& onProgress)
{
    using tolvan::exchange::quotedForMessage;
    CachedComputation result;
    result.Factors.resize(keys.size());
    const std::string version = calculator.Version();
    std::vector<ExposureKey> missing;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const CacheEntry entry = cache.Find(keys[i], version);
        if (entry.Factor) {
            result.Factors[i] = *entry.Factor;
            ++result.FromCache;
            continue;
        }
        if (!entry.Damage.empty()) {
            result.Notices.push_back("the cached dose factor " +
                                     quotedForMessage(cache.FileFor(keys[i], version).string()) + " cannot be used (" +
                                     tolvan::exchange::escapedForMessage(entry.Damage) + "): computed again");
        }
        missing.push_back(keys[i]);
        places.push_back(i);
    }
    if (missing.empty())
        return result;
    const std::vector<DoseFactor> computed = calculator.Compute(missing, onProgress);
    bool cacheWritable = true;
    for (std::size_t j = 0; j < missing.size(); ++j) {
        result.Factors[places[j]] = computed[j];
        // A failure is reported, never kept: the next audit tries again.
        if (!computed[j].Failure.empty()) {
            ++result.Failed;
            continue;
        }
        ++result.Computed;
        if (const auto implausible = ImplausibleFactor(computed[j])) {
            result.Notices.push_back("the dose factor of " + missing[j].Text() + " is not kept in the cache (" +
                                     *implausible + ")");
            continue;
        }
        if (!cacheWritable)
            continue;
        try {
            cache.Store(missing[j], version, computed[j]);
        } catch (const std::exception& error) {
            // Once: every further entry would fail alike, and the audit's own files matter more.
            cacheWritable = false;
            result.Notices.push_back("the cache " + quotedForMessage(cache.Folder().string()) +
                                     " takes no new dose factor (" + tolvan::exchange::escapedForMessage(error.what()) +
                                     "): the factors computed now are not kept");
        }
    }
    return result;
}

}  // namespace audit
