/*
 * Checks how a BeamSource turns pairs of random words into start positions, which photons it
 * rejects, and which ones score the two kermas. A fixture builds the source over constant
 * coefficients, so geometry and draws alone decide the outcome. Scripted generators feed chosen
 * words, and an angle bin is selected before positions are read or photons started.
 */
#include "tolvan/engine/transport/beam_source.hpp"
#include "scripted_generator.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace tolvan::engine {
namespace {

// randomTables is declared before source and so is destroyed after it.
struct Source {
    std::unique_ptr<RandomTables> randomTables = std::make_unique<RandomTables>();
    std::unique_ptr<BeamSource> source;
    Geometry geometry;

    explicit Source(float thickness) : geometry(computeGeometry(thickness))
    {
        AirCoefficients air{};
        air.fill(2.0f);
        std::array<float, energyBins> breast{};
        breast.fill(3.0f);
        source = std::make_unique<BeamSource>(geometry, air, breast, *randomTables);
    }

    // The share of the 16384 words of rand2 whose photons miss the field (posY >= 15).
    double missingShare(int angleBin)
    {
        source->selectAngleBin(angleBin);
        int missing = 0;
        // The negated comparison counts a photon exactly on the edge as missing, and a NaN as
        // well.
        for (int w = 0; w < rngModulus; ++w)
            missing += !(source->posYOfWord(w) < fieldYMax);
        return static_cast<double>(missing) / rngModulus;
    }
};

TEST(BeamSource, LastAngleBinReachesBeyondTheField)
{
    Source at45(4.5f);
    // Seen from 60.5 cm the field edge at 15 cm lies at atan(15 / 60.5) = 13.925 degrees, which
    // leaves 0.075 of the bin from 13 to 14 degrees outside.
    EXPECT_NEAR(at45.missingShare(14), 0.075, 0.005);
    EXPECT_EQ(at45.missingShare(13), 0.0);
    // missingShare(13) left bin 13 selected, so bin 14 has to be chosen again. Word 0 gives the
    // lower edge of the bin: 60.5 x tan(13 degrees) = 13.97.
    at45.source->selectAngleBin(14);
    EXPECT_NEAR(at45.source->posYOfWord(0), 13.97, 0.005);
    Source at50(5.0f);
    EXPECT_NEAR(at50.missingShare(15), 0.96, 0.005);
    at50.source->selectAngleBin(15);
    EXPECT_NEAR(at50.source->posYOfWord(0), 14.96, 0.005);
    // posX stays below 7.5 for every word.
    for (int w = 0; w < rngModulus; ++w)
        ASSERT_LT(at50.source->posXOfWord(w), fieldXMax);
}

TEST(BeamSource, ZeroDrawsAreRejectedAfterUsingTwoNumbers)
{
    Source s(4.5f);
    s.source->selectAngleBin(1);
    Tallies tallies;
    Photon p;
    // Three pairs: the first fails on its first word, the second on its second, and the third is
    // accepted. Had a rejection stopped after one number, the later pairs would be out of step.
    RandomGenerator rng = testing::scriptedGenerator({0, 8000, 8000, 0, 8000, 8000});
    EXPECT_FALSE(s.source->startPhoton(100, p, rng, tallies));  // rand1 = 0: posX = 0
    EXPECT_FALSE(s.source->startPhoton(100, p, rng, tallies));  // angle bin 1, rand2 = 0: posY = 0
    EXPECT_EQ(rng.drawCount, 4u);
    EXPECT_TRUE(s.source->startPhoton(100, p, rng, tallies));
    EXPECT_EQ(tallies.airKerma, 0.0f);
    EXPECT_EQ(tallies.surfaceKerma, 0.0f);
    EXPECT_EQ(p.energy, 20.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_GT(p.cosTheta, 0.0f);
    EXPECT_NEAR(p.cosPhi * p.cosPhi + p.sinPhi * p.sinPhi, 1.0, 1e-6);
}

// Bins are 0.2 keV apart, a step with no exact float, hence the test for strict equality.
TEST(BeamSource, EnergyOfBin10IsExactlyTwo)
{
    EXPECT_EQ(BeamSource::binEnergy(10), 2.0f);
    EXPECT_EQ(BeamSource::binEnergy(250), 50.0f);
}

struct WindowCase {
    float x, y;
    bool inside;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages.
void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << "(" << c.x << ", " << c.y << ")";
}

class ReferenceWindows : public ::testing::TestWithParam<WindowCase> { };

TEST_P(ReferenceWindows, LimitsAreInclusive)
{
    EXPECT_EQ(inAirKermaWindow(GetParam().x, GetParam().y), GetParam().inside);
    EXPECT_EQ(inSurfaceWindow(GetParam().x, GetParam().y), GetParam().inside);
}

// nextafter moves a limit by one float step, the smallest move that must turn inside into outside.
INSTANTIATE_TEST_SUITE_P(Limits, ReferenceWindows,
                         ::testing::Values(WindowCase{0.5f, 6.0f, true}, WindowCase{0.1f, 5.5f, true},
                                           WindowCase{0.1f, 6.5f, true}, WindowCase{0.5f, 6.5f, true},
                                           WindowCase{std::nextafter(0.5f, 1.0f), 6.0f, false},
                                           WindowCase{0.1f, std::nextafter(5.5f, 0.0f), false},
                                           WindowCase{0.1f, std::nextafter(6.5f, 7.0f), false}));

TEST(BeamSource, WindowsCoincideAtFiveCentimetres)
{
    // At 5.0 cm the surface is 60 cm from the focal spot: a photon scores both kermas or neither.
    Source s(5.0f);
    Tallies tallies;
    // At 60 cm these bins cover y from about 4.2 to 6.3, across the lower window limit of 5.5, so
    // both outcomes occur.
    for (int a = 5; a <= 6; ++a) {
        s.source->selectAngleBin(a);
        for (int w1 = 0; w1 < 1200; w1 += 3)
            for (int w2 = 0; w2 < rngModulus; w2 += 97) {
                // A fresh generator for each pair makes the photon use exactly w1 and w2.
                RandomGenerator rng = testing::scriptedGenerator({w1, w2});
                Photon p;
                // The tallies accumulate over all pairs, so a score shows only as a change from
                // these values.
                const float air = tallies.airKerma, surface = tallies.surfaceKerma;
                if (!s.source->startPhoton(100, p, rng, tallies))
                    continue;
                ASSERT_EQ(tallies.airKerma != air, tallies.surfaceKerma != surface) << w1 << " " << w2;
            }
    }
    // Without this the loop would also pass if no photon had scored at all.
    EXPECT_GT(tallies.airKerma, 0.0f);
}

}  // namespace
}  // namespace tolvan::engine
