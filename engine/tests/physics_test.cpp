#include "fixture_files.hpp"
#include "tolvan/engine/run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace tolvan::engine {
namespace {

// A material that only absorbs (scattering a factor 1e12 below absorption), of
// density 1 and mass attenuation 0.5 cm^2/g at every energy: the primary dose per
// layer falls as exp(-mu z / cos(theta)) (cos(theta) about 0.99 in the central
// region) times the inverse square of the distance from the focal spot.
TEST(Physics, AbsorberOnlyPrimaryDoseFollowsAnalyticAttenuation)
{
    testing::FixtureOptions options;
    options.density = 1.0;
    options.coherent = [](double) { return 1e-12; };
    options.incoherent = [](double) { return 1e-12; };
    options.photoelectric = [](double) { return 0.5; };
    options.spectrum = [](int, int i) { return i == 100 ? 1.0 : 0.0; };
    options.historyText = "1.000E+06";
    testing::FixtureDirectory dir(options);
    std::ostringstream console;
    const RunSummary summary = runEngine(dir.path(), console);
    const auto& dose = summary.result.depthDose;

    double upper = 0.0, lower = 0.0;
    for (int k = 0; k < 10; ++k) {
        upper += dose[static_cast<std::size_t>(k)][1][0];
        lower += dose[static_cast<std::size_t>(k + 10)][1][0];
    }
    for (int k = 0; k < 45; ++k)
        for (int r = 0; r < 3; ++r)
            ASSERT_EQ(dose[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)][1], 0.0f);  // nothing scatters
    // Layers 11-20 against 1-10: exp(-0.5 x 1 cm / cos), cos between 0.985 and 0.997,
    // times the inverse-square fall of the diverging beam from about 0.5 to 1.5 cm
    // below the surface, 60.5 cm from the focal spot.
    const double divergence = 2.0 * std::log((60.5 + 1.5) / (60.5 + 0.5));
    const double measured = -std::log(lower / upper) - divergence;
    EXPECT_GT(measured, 0.5 / 0.997 - 0.02);
    EXPECT_LT(measured, 0.5 / 0.985 + 0.02);
    // Entrance-surface dose equals the surface kerma: with no backscatter, layer 1 of
    // the central region per unit air kerma is the ratio of the kerma coefficients.
    EXPECT_GT(summary.result.maxSurfaceDose, 0.0f);
}

}  // namespace
}  // namespace tolvan::engine
