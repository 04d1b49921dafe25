/*
 * Checks where energy and kerma are tallied, with points placed on the limits and one float beyond
 * them. scoreDeposit turns a position into one cell of region, component and layer, or scores
 * nothing when the point lies outside the scored area. scoreBackscatter adds to a single kerma sum
 * if the crossing point falls inside a small window. The two treat their limits differently, which
 * the case tables show.
 */
#include "tolvan/engine/transport/cross_sections.hpp"
#include "fixture_files.hpp"
#include "tolvan/engine/transport/scoring.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

namespace tolvan::engine {
namespace {

struct DepositCase {
    float x, y, z;
    int region;  // 0: not scored
    int layer;
};

// Streams print six digits by default, so a nextafter case looks the same as its limit in a
// failure message; tell them apart by their place in the list.
void PrintTo(const DepositCase& c, std::ostream* os)
{
    *os << "(" << c.x << ", " << c.y << ", " << c.z << ")";
}

class DepositCells : public ::testing::TestWithParam<DepositCase> { };

TEST_P(DepositCells, RegionAndLayerBoundaries)
{
    const DepositCase& c = GetParam();
    auto tallies = std::make_unique<Tallies>();
    scoreDeposit(*tallies, 2.5f, c.x, c.y, c.z, Component::Scattered);
    float total = 0.0f;
    for (Region r : allRegions)
        for (Component cc : allComponents)
            for (int k = 1; k <= tallyLayers; ++k)
                total += tallies->cell(r, cc, k);
    // The sum over all cells shows that nothing was scored elsewhere, which looking at the
    // expected cell alone would miss.
    if (c.region == 0) {
        EXPECT_EQ(total, 0.0f);
        return;
    }
    EXPECT_EQ(tallies->cell(static_cast<Region>(c.region - 1), Component::Scattered, c.layer), 2.5f);
    EXPECT_EQ(total, 2.5f);
}

// A region includes its upper y limit but not its lower one: 5.5 is still region 1, the next float
// is region 2, and 1.5 belongs to none. In x both -4 and 4 count. The layer is the integer part of
// 10 z, plus 1, so 4.99 gives 49.9 and layer 50.
INSTANTIATE_TEST_SUITE_P(Points, DepositCells,
                         ::testing::Values(DepositCase{0.0f, 5.5f, 0.05f, 1, 1}, DepositCase{0.0f, 9.5f, 0.05f, 2, 1},
                                           DepositCase{0.0f, 13.5f, 0.05f, 3, 1}, DepositCase{0.0f, 1.5f, 0.05f, 0, 0},
                                           DepositCase{0.0f, 1.0f, 0.05f, 0, 0}, DepositCase{0.0f, 14.0f, 0.05f, 0, 0},
                                           DepositCase{0.0f, std::nextafter(1.5f, 2.0f), 0.05f, 1, 1},
                                           DepositCase{0.0f, std::nextafter(5.5f, 6.0f), 0.05f, 2, 1},
                                           DepositCase{4.0f, 6.0f, 0.05f, 2, 1}, DepositCase{-4.0f, 6.0f, 0.05f, 2, 1},
                                           DepositCase{std::nextafter(4.0f, 5.0f), 6.0f, 0.05f, 0, 0},
                                           DepositCase{std::nextafter(-4.0f, -5.0f), 6.0f, 0.05f, 0, 0},
                                           DepositCase{1.0f, 6.0f, std::nextafter(0.1f, 0.0f), 2, 1},
                                           DepositCase{1.0f, 6.0f, 0.1f, 2, 2},  // 0.1f x 10 reaches 1.0
                                           DepositCase{1.0f, 6.0f, 4.99f, 2, 50},
                                           DepositCase{1.0f, 6.0f, std::nextafter(5.1f, 0.0f), 2, 51}));

TEST(Deposit, ComponentsAddInSinglePrecision)
{
    auto tallies = std::make_unique<Tallies>();
    // z = 0.25 gives 2.5 and so layer 3. The energies are exact in binary, so the sums can be
    // compared without a tolerance.
    scoreDeposit(*tallies, 1.0f, 1.0f, 7.0f, 0.25f, Component::Primary);
    scoreDeposit(*tallies, 0.5f, 1.0f, 7.0f, 0.25f, Component::Primary);
    scoreDeposit(*tallies, 0.25f, 1.0f, 7.0f, 0.25f, Component::Scattered);
    EXPECT_EQ(tallies->cell(Region::Central, Component::Primary, 3), 1.5f);
    EXPECT_EQ(tallies->cell(Region::Central, Component::Scattered, 3), 0.25f);
    // Storage order: r fastest, then c, then k.
    EXPECT_EQ(&tallies->cell(Region::Central, Component::Primary, 3) + 1,
              &tallies->cell(Region::Nipple, Component::Primary, 3));
    // With three regions per component, the scattered cell lies three places after the primary
    // one; code that walks the cells by pointer depends on this order.
    EXPECT_EQ(&tallies->cell(Region::ChestWall, Component::Scattered, 3),
              &tallies->cell(Region::ChestWall, Component::Primary, 3) + 3);
}

struct WindowCase {
    float xc, yc;
    bool scored;
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << "(" << c.xc << ", " << c.yc << ")";
}

class BackscatterWindow : public ::testing::TestWithParam<WindowCase> { };

TEST_P(BackscatterWindow, LimitsAreInclusive)
{
    testing::FixtureDirectory dir;
    std::array<float, energyBins> mu{};
    // The same coefficient in each bin makes the expected kerma independent of the bin the energy
    // falls in.
    mu.fill(2.0f);
    const CrossSectionLookup lookup(readGlandularData(dir.file("Glandular_50.dat")), mu);
    Tallies tallies;
    scoreBackscatter(tallies, lookup, 20.0f, -0.5f, GetParam().xc, GetParam().yc);
    // 20 x 2.0 / 0.5 = 80: energy times coefficient, divided by the magnitude of the direction
    // cosine, which is negative here.
    EXPECT_EQ(tallies.backscatterKerma, GetParam().scored ? 80.0f : 0.0f);
}

// The window spans -0.5 to 0.5 in x and 5.5 to 6.5 in y. Unlike the deposit regions, it includes
// its lower y limit.
INSTANTIATE_TEST_SUITE_P(Crossings, BackscatterWindow,
                         ::testing::Values(WindowCase{0.5f, 6.0f, true}, WindowCase{-0.5f, 6.0f, true},
                                           WindowCase{0.0f, 5.5f, true}, WindowCase{0.0f, 6.5f, true},
                                           WindowCase{std::nextafter(0.5f, 1.0f), 6.0f, false},
                                           WindowCase{0.0f, std::nextafter(5.5f, 0.0f), false},
                                           WindowCase{0.0f, std::nextafter(6.5f, 7.0f), false}));

}  // namespace
}  // namespace tolvan::engine
