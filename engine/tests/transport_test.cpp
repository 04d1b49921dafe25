/*
 * Checks transportPhoton() against geometry worked out by hand, using scripted draws in place of
 * random ones. Each test joins a generator, the bench's tables and its tallies in an
 * InteractionContext, sends a photon into a 4.5 cm thick phantom and then reads the outcome from
 * the tallies and the draw count. The cases cover absorption, backscatter through the entrance
 * surface, exits that score nothing, and points lying exactly on a face.
 */
#include "fixture_files.hpp"
#include "scripted_generator.hpp"
#include "tolvan/engine/transport/transport.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tolvan::engine {
namespace {

struct TransportBench {
    std::unique_ptr<RandomTables> randomTables = std::make_unique<RandomTables>();
    std::unique_ptr<ScatterTable> scatter;
    std::unique_ptr<CrossSectionLookup> lookup;
    std::unique_ptr<Tallies> tallies = std::make_unique<Tallies>();

    TransportBench()
    {
        // The directory object lives only as long as this constructor, so the file has to be read
        // here.
        testing::FixtureDirectory dir;
        const GlandularData data = readGlandularData(dir.file("Glandular_50.dat"));
        std::array<float, energyBins> mu{};
        // A coefficient of 1 in every energy bin keeps the expected kerma easy to work out by
        // hand.
        mu.fill(1.0f);
        scatter = std::make_unique<ScatterTable>(data);
        lookup = std::make_unique<CrossSectionLookup>(data, mu);
    }

    float totalDose() const
    {
        float sum = 0.0f;
        for (const auto& layer : tallies->dose)
            for (const auto& component : layer)
                for (float v : component)
                    sum += v;
        return sum;
    }
};

Photon photon(float x, float y, float z, float cosTheta, float sinTheta)
{
    Photon p;
    p.energy = 20.0f;
    p.x = x;
    p.y = y;
    p.z = z;
    p.cosTheta = cosTheta;
    p.sinTheta = sinTheta;
    p.cosPhi = 0.6f;
    p.sinPhi = 0.8f;
    return p;
}

// mu = 1/cm; every interaction photoelectric.
constexpr CrossSections absorbing{0.0f, 0.0f, 1.0f, 2.0f, 2.0f, 1.0f};

TEST(Transport, StraightDownIsAZeroMoveAndScoresNothing)
{
    TransportBench b;
    RandomGenerator rng = testing::scriptedGenerator({8000, 100});
    InteractionContext ctx{rng, *b.randomTables, *b.scatter, *b.lookup, *b.tallies};
    Photon p = photon(1.0f, 7.0f, 0.5f, 1.0f, 0.0f);
    transportPhoton(p, absorbing, 4.5f, ctx);
    EXPECT_EQ(rng.drawCount, 2u);
    EXPECT_EQ(b.totalDose(), 0.0f);
}

// The zero spoils the first pair, and its partner 5 is discarded with it. The photon then uses
// 16383 and 100, which makes four draws, and its full energy of 20 lands in one cell.
TEST(Transport, ExactZeroDrawIsDrawnAgainAsAPair)
{
    TransportBench b;
    RandomGenerator rng = testing::scriptedGenerator({0, 5, 16383, 100});
    InteractionContext ctx{rng, *b.randomTables, *b.scatter, *b.lookup, *b.tallies};
    Photon p = photon(1.0f, 7.0f, 1.0f, 0.8f, 0.6f);
    transportPhoton(p, absorbing, 4.5f, ctx);
    EXPECT_EQ(rng.drawCount, 4u);
    EXPECT_EQ(b.tallies->cell(Region::Central, Component::Primary, 11), 20.0f);  // absorbed just below z = 1.0
}

// The surface is reached after t = 0.1 / 0.8 = 0.125, at x = 0.2 + 0.125 * 0.6 * 0.6 = 0.245 and y
// = 6 + 0.125 * 0.6 * 0.8 = 6.06. The kerma is 20 * 1 / 0.8 = 25.
TEST(Transport, BackscatterCrossingPointFromTheOldPosition)
{
    TransportBench b;
    RandomGenerator rng = testing::scriptedGenerator({1, 100});  // a long free path
    InteractionContext ctx{rng, *b.randomTables, *b.scatter, *b.lookup, *b.tallies};
    Photon p = photon(0.2f, 6.0f, 0.1f, -0.8f, 0.6f);
    transportPhoton(p, absorbing, 4.5f, ctx);
    // t = 0.125 cm: (0.245, 6.06) lies in the window; muEn 1, E 20, cos 0.8.
    EXPECT_EQ(b.tallies->backscatterKerma, 25.0f);
    EXPECT_EQ(b.totalDose(), 0.0f);
}

// Same direction and depth as the scored case, but the crossing is at x = 2.045, so only the
// window decides the result.
TEST(Transport, BackscatterOutsideTheWindowEndsUnscored)
{
    TransportBench b;
    RandomGenerator rng = testing::scriptedGenerator({1, 100});
    InteractionContext ctx{rng, *b.randomTables, *b.scatter, *b.lookup, *b.tallies};
    Photon p = photon(2.0f, 6.0f, 0.1f, -0.8f, 0.6f);
    transportPhoton(p, absorbing, 4.5f, ctx);
    EXPECT_EQ(b.tallies->backscatterKerma, 0.0f);
    EXPECT_EQ(rng.drawCount, 2u);
}

TEST(Transport, LowerSurfaceAndSideExitsScoreNothing)
{
    // The starts lie 0.1 cm from the lower surface, the x face at 7.5 and the y face at 15. Each
    // gets a new bench and generator, so neither scores nor draw counts carry over.
    for (const Photon& start : {photon(1.0f, 7.0f, 4.4f, 0.8f, 0.6f), photon(7.4f, 7.0f, 2.0f, 0.1f, 0.995f),
                                photon(1.0f, 14.9f, 2.0f, 0.1f, 0.995f)}) {
        TransportBench b;
        RandomGenerator rng = testing::scriptedGenerator({1, 100});
        InteractionContext ctx{rng, *b.randomTables, *b.scatter, *b.lookup, *b.tallies};
        Photon p = start;
        transportPhoton(p, absorbing, 4.5f, ctx);
        EXPECT_EQ(b.totalDose(), 0.0f);
        EXPECT_EQ(b.tallies->backscatterKerma, 0.0f);
        EXPECT_EQ(rng.drawCount, 2u);
    }
}

// A word and a mu for which the free path is exactly 1 cm.
struct UnitPath {
    int word;
    CrossSections xs;
};

// The free path is negativeLog[w] / mu. Taking mu as that same logarithm rounded to float should
// give 1, and the test on the quotient keeps only words where it does so exactly. Word 0 reports
// that none was found.
UnitPath unitPath(const RandomTables& tables)
{
    for (int w = 6000; w < rngModulus; ++w) {
        const float mu = f32(tables.negativeLog[static_cast<std::size_t>(w)]);
        if (f32(tables.negativeLog[static_cast<std::size_t>(w)] / mu) == 1.0f)
            return {w, CrossSections{0.0f, 0.0f, 1.0f, 2.0f, 2.0f, mu}};
    }
    return {0, absorbing};
}

struct ExactBoundaryCase {
    const char* name;
    float x, y, z, cosTheta, sinTheta;
    bool backscatter;  // else an exit that scores nothing
};

class ExactBoundary : public ::testing::TestWithParam<ExactBoundaryCase> { };

// The landing point must fall exactly on the face, since a path slightly off 1 cm would not tell
// an inclusive comparison from an exclusive one.
TEST_P(ExactBoundary, APointOnAFaceIsOutside)
{
    TransportBench b;
    const UnitPath path = unitPath(*b.randomTables);
    ASSERT_NE(path.word, 0);
    const ExactBoundaryCase& c = GetParam();
    RandomGenerator rng = testing::scriptedGenerator({path.word, 100});
    InteractionContext ctx{rng, *b.randomTables, *b.scatter, *b.lookup, *b.tallies};
    Photon p = photon(c.x, c.y, c.z, c.cosTheta, c.sinTheta);
    transportPhoton(p, path.xs, 4.5f, ctx);
    EXPECT_EQ(b.totalDose(), 0.0f);  // no interaction happened
    // The entrance case crosses at about x = -0.2 + 0.866 * 0.6 = 0.32 and y = 5.5 + 0.866 * 0.8 =
    // 6.19, which must count as inside the window.
    EXPECT_EQ(b.tallies->backscatterKerma > 0.0f, c.backscatter);
    EXPECT_EQ(rng.drawCount, 2u);
}

// With a path of exactly 1 cm: z' = 0.5 - 0.5 = 0, z' = 4.0 + 0.5 = 4.5 (the
// thickness), x' = 7.5 - 0.48 + 0.48 and y' = 15 - 0.64 + 0.64 on the side faces.
INSTANTIATE_TEST_SUITE_P(
    Faces, ExactBoundary,
    ::testing::Values(ExactBoundaryCase{"EntranceSurface", -0.2f, 5.5f, 0.5f, -0.5f, f32(std::sqrt(0.75)), true},
                      ExactBoundaryCase{"LowerSurface", 1.0f, 7.0f, 4.0f, 0.5f, f32(std::sqrt(0.75)), false},
                      ExactBoundaryCase{"SideX", f32(7.5 - 0.6 * 0.8f), 7.0f, 1.0f, 0.6f, 0.8f, false},
                      ExactBoundaryCase{"SideY", 1.0f, f32(15.0 - 0.8 * 0.8f), 1.0f, 0.6f, 0.8f, false}),
    [](const ::testing::TestParamInfo<ExactBoundaryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvan::engine
