// The dose-factor cache keeps what was computed, per key and version, and believes an
// entry only when its digest and values hold.

#include "fake_calculator.hpp"
#include "tolvan/audit/dose_factor_cache.hpp"

#include "tolvan/format/whole_file.hpp"
#include "tolvan/hash/fnv1a.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace tolvan::audit {
namespace {

TEST(DoseFactorCache, KeepsFactorsPerKeyAndVersion)
{
    tolvan::testing::ScratchFolder folder;
    const DoseFactorCache cache(folder.path());
    testing::FakeCalculator calculator;
    ExposureKey a{"TUNGSTEN", {{"RHODIUM", 0.05}}, 29, 45, 40, 650, 20, 5};
    ExposureKey b = a;
    b.thicknessMm = 46;
    const auto first = factorsFor({a, b}, calculator, cache, [](double) {});
    EXPECT_EQ(first.computed, 2u);
    const auto second = factorsFor({b, a}, calculator, cache, [](double) {});
    EXPECT_EQ(second.computed, 0u);
    EXPECT_EQ(second.fromCache, 2u);
    EXPECT_EQ(calculator.computed, 2u);
    EXPECT_DOUBLE_EQ(second.factors[0].perIncidentAirKerma, testing::FakeCalculator::factorFor(b));
    EXPECT_EQ(second.factors[1].hvlMm, 0.5);
    // Another engine or data version computes anew.
    EXPECT_FALSE(cache.find(a, "fake 2").factor);
}

// An entry is believed only when its digest matches and its values are those of a
// conversion factor; any other entry is computed again (one notice) and replaced.
TEST(DoseFactorCache, RecomputesAndReplacesAnEntryItCannotBelieve)
{
    const ExposureKey key{"MOLYBDENUM", {{"MOLYBDENUM", 0.03}}, 28, 45, 50, 650, 20, 5, {}};
    const auto digested = [](std::string content) {
        return content + "digest " + tolvan::hash::fnv1aHex(content) + "\n";
    };
    const std::string head = "tolvan dose factor 2\nkey " + key.text() + "\nversion fake 1\n";
    const struct {
        const char* name;
        std::function<std::string(const std::string& stored)> edit;
        const char* damage;
    } cases[] = {
        {"the factor multiplied by 10", [](std::string s) { return s.replace(s.find("0.1"), 3, "1.1"); },
         "the digest does not match"},
        {"the digest removed", [](std::string s) { return s.substr(0, s.find("digest")); }, "no digest"},
        {"cut short", [](std::string s) { return s.substr(0, 40); }, "no digest"},
        {"an earlier format", [](std::string) { return std::string("tolvan dose factor 1\nkey x\n"); },
         "an entry of an earlier format"},
        {"another exposure's entry with its own digest",
         [&](std::string) {
             return digested("tolvan dose factor 2\nkey other\nversion fake 1\n0.2 0.002 1000000 0.5\nnote \n");
         },
         "not the entry of this exposure"},
        {"a negative factor, digest made to match",
         [&](std::string) { return digested(head + "-5 0.001 1000000 0.5\nnote \n"); }, "a factor of -5 mGy per mGy"},
        {"a factor of 1e300", [&](std::string) { return digested(head + "1e300 0.001 1000000 0.5\nnote \n"); },
         "a factor of 1.0000000000000001e+300"},
        {"a factor that is no number", [&](std::string) { return digested(head + "nan 0.001 1000000 0.5\nnote \n"); },
         "a factor of nan"},
        {"a standard error of 1e-6", [&](std::string) { return digested(head + "0.15 1e-06 1000000 0.5\nnote \n"); },
         "a relative standard error of"},
        {"a standard error above half the factor",
         [&](std::string) { return digested(head + "0.15 0.1 1000000 0.5\nnote \n"); }, "a relative standard error of"},
        {"letters after a number", [&](std::string) { return digested(head + "0.15junk 0.001 1000000 0.5\nnote \n"); },
         "its values are not four numbers"},
        {"a history count of 0.5", [&](std::string) { return digested(head + "0.15 0.001 0.5 0.5\nnote \n"); },
         "a history count of 0.5"},
        {"a negative HVL", [&](std::string) { return digested(head + "0.15 0.001 1000000 -0.5\nnote \n"); },
         "an HVL of -0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tolvan::testing::ScratchFolder folder;
        const DoseFactorCache cache(folder.path());
        testing::FakeCalculator calculator;
        ASSERT_EQ(factorsFor({key}, calculator, cache, [](double) {}).computed, 1u);
        const std::filesystem::path entry = cache.fileFor(key, calculator.version());
        const std::string stored = tolvan::format::ReadWholeFile(entry);
        std::ofstream(entry, std::ios::binary | std::ios::trunc) << c.edit(stored);
        const CachedComputation again = factorsFor({key}, calculator, cache, [](double) {});
        EXPECT_EQ(again.computed, 1u);
        EXPECT_EQ(again.fromCache, 0u);
        ASSERT_EQ(again.notices.size(), 1u);
        EXPECT_NE(again.notices[0].find(c.damage), std::string::npos) << again.notices[0];
        EXPECT_DOUBLE_EQ(again.factors[0].perIncidentAirKerma, testing::FakeCalculator::factorFor(key));
        EXPECT_EQ(tolvan::format::ReadWholeFile(entry), stored) << "the entry was not replaced";
    }
}

TEST(DoseFactorCache, FollowsXdgCacheHome)
{
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(defaultCacheFolder(), "/somewhere/cache/tolvan");
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/home/x", 1);
    EXPECT_EQ(defaultCacheFolder(), std::filesystem::path(::getenv("HOME")) / ".cache" / "tolvan");
    if (saved)
        ::setenv("XDG_CACHE_HOME", keep.c_str(), 1);
}

}  // namespace
}  // namespace tolvan::audit
