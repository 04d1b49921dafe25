#include "post_processing.hpp"
#include "simulation.hpp"
#include "tolvan/engine/transport/single_precision.hpp"
#include "tolvan/engine/errors.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tolvan::engine {
namespace {

// Tallies whose every cell holds the same energy: the doses follow by hand.
std::unique_ptr<Tallies> uniformTallies(int layerCount, float cellEnergy)
{
    auto t = std::make_unique<Tallies>();
    for (Region r : allRegions)
        for (Component c : allComponents)
            for (int k = 1; k <= layerCount; ++k)
                t->cell(r, c, k) = cellEnergy;
    t->airKerma = 1000.0f;
    t->surfaceKerma = 400.0f;
    t->backscatterKerma = 100.0f;
    return t;
}

TEST(PostProcessing, HandCalculationForFourPointFiveCentimetres)
{
    auto t = uniformTallies(45, 8.0f);
    const ResultFile r = postProcess(*t, 1.0f, 4.5f, 45);
    const double airKerma = 1000.0 / 0.5 * 1.602e-10;  // mGy, to single precision below
    EXPECT_FLOAT_EQ(r.airKerma, static_cast<float>(airKerma));
    // Every cell: 8 keV / 1.6 g = 5 keV/g; the layer-1 sum of a region is 10 keV/g;
    // the kermas per area: (100 + 400) / 0.5 = 1000 and 1000 / 0.5 = 2000 (the factor
    // 1.602e-10 cancels); kermaScale = 1000 / 10 = 100; a cell per unit air kerma is
    // 5 x 100 / 2000 = 0.25, a layer-1 sum 0.5.
    EXPECT_FLOAT_EQ(r.maxSurfaceDose, 0.5f);
    EXPECT_FLOAT_EQ(r.maxGlandularDose, 0.5f);
    // Mean: 37 layers (5 .. 41) x 3 regions x 2 components x 0.25 / ((4.5 - 0.8) x 30).
    EXPECT_FLOAT_EQ(r.meanGlandularDose, static_cast<float>(37 * 6 * 0.25 / ((4.5f - 0.8) * 30.0)));
    EXPECT_FLOAT_EQ(r.depthDose[0][1][0], 0.5f);  // a fraction of the maximum surface dose
    EXPECT_EQ(r.depthDose[44][2][1], r.depthDose[0][2][1]);
    EXPECT_EQ(r.depthDose[45][0][0], 0.0f);  // layers above layerCount stay zero
}

TEST(PostProcessing, MaximumsTakeTheLargestRegion)
{
    auto t = uniformTallies(50, 8.0f);
    t->cell(Region::Nipple, Component::Scattered, 1) = 24.0f;   // nipple side, layer 1
    t->cell(Region::ChestWall, Component::Primary, 5) = 40.0f;  // chest-wall side, layer 5
    const ResultFile r = postProcess(*t, 1.0f, 5.0f, 50);
    EXPECT_FLOAT_EQ(r.depthDose[0][2][0] + r.depthDose[0][2][1], 1.0f);
    EXPECT_FLOAT_EQ(r.maxGlandularDose / r.maxSurfaceDose, (40.0f + 8.0f) / (8.0f + 24.0f));
}

struct DivisorCase {
    const char* name;
    void (*spoil)(Tallies&);
    const char* contains;
};

class UndefinedResult : public ::testing::TestWithParam<DivisorCase> { };

TEST_P(UndefinedResult, IsRefusedWithWhatHappened)
{
    auto t = uniformTallies(45, 8.0f);
    GetParam().spoil(*t);
    try {
        postProcess(*t, 1.0f, 4.5f, 45);
        FAIL() << "accepted";
    } catch (const ResultError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().contains), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("raise the history count in HIST.dat"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Divisors, UndefinedResult,
    ::testing::Values(DivisorCase{"NoAirKerma", [](Tallies& t) { t.airKerma = 0.0f; }, "air-kerma reference window"},
                      DivisorCase{"NoCentralSurfaceDose",
                                  [](Tallies& t) {
                                      t.cell(Region::Central, Component::Primary, 1) =
                                          t.cell(Region::Central, Component::Scattered, 1) = 0.0f;
                                  },
                                  "layer 1 of the central region"},
                      DivisorCase{"NoSurfaceKerma", [](Tallies& t) { t.surfaceKerma = t.backscatterKerma = 0.0f; },
                                  "maximum surface dose is zero"}),
    [](const ::testing::TestParamInfo<DivisorCase>& info) { return std::string(info.param.name); });

TEST(PhotonsInBin, IntegerPartNeverRoundedUp)
{
    EXPECT_EQ(photonsInBin(0.0124999993f, 1.0e8f), 1249999);  // 1249999.93
    EXPECT_EQ(photonsInBin(0.5f, 1.0f), 0);
    EXPECT_EQ(photonsInBin(1.0f, 1.0e8f), 100000000);
    EXPECT_EQ(photonsInBin(0.25f, -1000.0f), 0);
}

TEST(SpectrumNormalisation, OverTheUsedAngleBinsOnly)
{
    Spectrum s;
    for (int a = 0; a < 15; ++a)
        for (int i = 0; i < 250; ++i)
            s.weight[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)] = 1.0f;
    normaliseSpectrum(s, 14, 1.0e8f);
    EXPECT_EQ(s.weight[0][0], f32(1.0 / 3500.0));  // the energy bins below 10 count too
    EXPECT_EQ(s.weight[13][249], s.weight[0][0]);
    EXPECT_EQ(s.weight[14][100], 1.0f);  // angle bin 15 stays as read
    Spectrum empty;
    EXPECT_THROW(normaliseSpectrum(empty, 14, 1.0e8f), InputError);
    Spectrum one;
    one.weight[0][100] = 1.0f;
    EXPECT_THROW(normaliseSpectrum(one, 14, 1.0e19f), InputError);
}

}  // namespace
}  // namespace tolvan::engine
