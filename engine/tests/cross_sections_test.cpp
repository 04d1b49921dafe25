#include "tolvan/engine/transport/cross_sections.hpp"
#include "fixture_files.hpp"
#include "tolvan/engine/input_files.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvan::engine {
namespace {

GlandularData material()
{
    testing::FixtureDirectory dir;
    return readGlandularData(dir.file("Glandular_50.dat"));
}

std::array<float, energyBins> rampMuEn()
{
    std::array<float, energyBins> mu{};
    for (int i = 0; i < energyBins; ++i)
        mu[static_cast<std::size_t>(i)] = 10.0f + static_cast<float>(i);
    return mu;
}

// The lookup written out step by step, every value rounded where it is stored.
CrossSections stepByStep(const GlandularData& d, float e)
{
    const float lnE = f32(std::log(static_cast<double>(e)));
    int j = 2;
    while (d.crossSection[static_cast<std::size_t>(j - 1)].energy <= e)
        ++j;
    const CrossSectionRow& lo = d.crossSection[static_cast<std::size_t>(j - 2)];
    const CrossSectionRow& hi = d.crossSection[static_cast<std::size_t>(j - 1)];
    auto ln = [](float v) { return f32(std::log(static_cast<double>(v))); };
    const float lnLo = ln(lo.energy), lnHi = ln(hi.energy);
    const float f = f32((static_cast<double>(lnE) - lnLo) / (static_cast<double>(lnHi) - lnLo));
    auto interpolate = [&](float a, float b) {
        const float la = ln(a), lb = ln(b);
        return f32(std::exp(static_cast<double>(la) + static_cast<double>(f) * (static_cast<double>(lb) - la)));
    };
    const float coh = interpolate(lo.coherent, hi.coherent);
    const float inc = interpolate(lo.incoherent, hi.incoherent);
    const float pho = interpolate(lo.photoelectric, hi.photoelectric);
    const float total = f32(static_cast<double>(pho) + inc + coh);
    return {coh,
            inc,
            pho,
            f32(static_cast<double>(pho) / total),
            f32((static_cast<double>(pho) + coh) / total),
            f32(static_cast<double>(total) * d.density)};
}

TEST(CrossSectionLookup, EqualsTheStepByStepComputationEverywhere)
{
    const GlandularData d = material();
    const CrossSectionLookup lookup(d, rampMuEn());
    // Every float from 1 keV to 50 keV in steps of about 0.0005 keV, and every grid energy.
    for (float e = 1.0f; e <= 50.0f; e = std::nextafter(e + 0.0005f, 100.0f)) {
        const CrossSections a = lookup.lookup(e), b = stepByStep(d, e);
        ASSERT_EQ(a.coherent, b.coherent) << e;
        ASSERT_EQ(a.incoherent, b.incoherent) << e;
        ASSERT_EQ(a.photoelectric, b.photoelectric) << e;
        ASSERT_EQ(a.shareP, b.shareP) << e;
        ASSERT_EQ(a.sharePC, b.sharePC) << e;
        ASSERT_EQ(a.mu, b.mu) << e;
    }
    for (int i = 5; i <= 250; ++i) {
        const float e = f32(i * static_cast<double>(0.2f));
        ASSERT_EQ(lookup.lookup(e).mu, stepByStep(d, e).mu) << i;
    }
}

TEST(CrossSectionLookup, RowEnergiesEdgesAndTheFirstSegment)
{
    GlandularData d = material();
    // An absorption edge: rows 7 and 8 (15 keV) with different photoelectric values.
    d.crossSection[7].energy = d.crossSection[6].energy;
    d.crossSection[7].photoelectric = 3.0f * d.crossSection[6].photoelectric;
    const CrossSectionLookup lookup(d, rampMuEn());
    // At a row's energy the fraction is 0 and the coefficients are that row's.
    const CrossSections atRow = lookup.lookup(d.crossSection[9].energy);
    EXPECT_FLOAT_EQ(atRow.coherent, d.crossSection[9].coherent);
    EXPECT_FLOAT_EQ(atRow.photoelectric, d.crossSection[9].photoelectric);
    // At the edge energy the upper side applies; just below it the lower rows.
    EXPECT_FLOAT_EQ(lookup.lookup(15.0f).photoelectric, d.crossSection[7].photoelectric);
    const float below = lookup.lookup(std::nextafter(15.0f, 0.0f)).photoelectric;
    EXPECT_LT(below, 1.01f * d.crossSection[6].photoelectric);
    EXPECT_GE(below, d.crossSection[6].photoelectric);
    // 1 keV is row 1's energy: row 1's values.
    EXPECT_FLOAT_EQ(lookup.lookup(1.0f).incoherent, d.crossSection[0].incoherent);
    const CrossSections xs = lookup.lookup(20.0f);
    EXPECT_LE(xs.shareP, xs.sharePC);
    EXPECT_LT(xs.sharePC, 1.0f);
}

TEST(MuEnBreastLookup, GridInterpolationWithoutBin251)
{
    const CrossSectionLookup lookup(material(), rampMuEn());
    EXPECT_EQ(lookup.muEnBreast(50.0f), 259.0f);                          // bin 250 itself
    EXPECT_FLOAT_EQ(lookup.muEnBreast(20.1f), 0.5f * (109.0f + 110.0f));  // midpoint of bins 100 and 101
    EXPECT_EQ(lookup.muEnBreast(1.0f), 14.0f);
}

}  // namespace
}  // namespace tolvan::engine
