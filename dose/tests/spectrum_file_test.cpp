// A spectrum file put on the engine's 0.2 keV points: the photon count and the mean energy
// kept (a hand calculation), and the refusals naming file and line.
#include "tolvan/dose/spectrum_file.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvan::dose {
namespace {

TEST(SpectrumFile, KeepsThePhotonsAndTheirMeanEnergy)
{
    // 16.85 keV lies a quarter of the way from 16.8 to 17.0 keV: 3/4 of its photons go to bin 84.
    const RebinnedSpectrum s = parseSpectrumText("# two lines\n16.85 3\n20.0 1 # on a grid point\n", "two.spectrum");
    EXPECT_EQ(s.lines, 2);
    EXPECT_FLOAT_EQ(s.weights[83], 0.75f * 0.75f);
    EXPECT_FLOAT_EQ(s.weights[84], 0.25f * 0.75f);
    EXPECT_FLOAT_EQ(s.weights[99], 0.25f);
    EXPECT_NEAR(s.fileMeanKeV, (16.85 * 3 + 20.0) / 4, 1e-12);
    EXPECT_NEAR(s.gridMeanKeV, s.fileMeanKeV, 1e-5);
}

TEST(SpectrumFile, RefusalsNameFileAndLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"17 1\n18 -1\n", "s, line 2: the weight -1 is negative"},
        {"17 0\n18 0\n", "s: no line has a positive weight"},
        {"17 1\nabc 1\n", "s, line 2: the energy \"abc\" is not a number"},
        {"60 1\n", "s, line 1: the energy 60 keV lies outside"},
        {"17 1 2\n", "s, line 1: a line holds an energy"},
        {"17 inf\n", "s, line 1: the weight \"inf\" is not a number"},
    };
    for (const auto& [text, says] : cases) {
        try {
            parseSpectrumText(text, "s");
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tolvan::dose
