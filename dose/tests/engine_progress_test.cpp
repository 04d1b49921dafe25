#include "tolvan/dose/engine_progress.hpp"

#include <gtest/gtest.h>

namespace tolvan::dose {
namespace {

TEST(EngineProgress, TheEnginesLinesAreReadAndOtherLinesAreNot)
{
    const auto p = parseProgressLine("-->  1 / 14  :   10 / 150");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->angleBin, 1);
    EXPECT_EQ(p->angleBinCount, 14);
    EXPECT_EQ(p->energyBin, 10);
    EXPECT_EQ(p->lastEnergyRow, 150);
    const auto last = parseProgressLine("--> 15 / 15  :  250 / 250");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->angleBin, 15);
    EXPECT_EQ(last->energyBin, 250);
    for (const char* other : {" <<< モンテカルロシミュレーション >>>", "-->", "-->  1 / 14", "--> a / 14  :   10 / 150",
                              "Stop - Program terminated.", ""}) {
        EXPECT_FALSE(parseProgressLine(other)) << other;
    }
}

TEST(ProgressFraction, CountsThePhotonsOfThePairsAlreadyDone)
{
    // Two angle bins, energy bins 10 and 11: four pairs.
    const EngineProgress first{1, 2, 10, 11}, third{2, 2, 10, 11}, fourth{2, 2, 11, 11};
    EXPECT_EQ(fractionDone(first, nullptr), 0.0);
    EXPECT_EQ(fractionDone(third, nullptr), 0.5);
    EXPECT_EQ(fractionDone(fourth, nullptr), 0.75);

    // Weighted: the first angle bin holds 1 + 3, the second 4 + 0 (an empty pair
    // starts no photon); bins below 10 and columns beyond the count never run.
    SpectrumWeights weights{};
    weights[1][10] = 1;
    weights[1][11] = 3;
    weights[2][10] = 4;
    weights[1][9] = 100;
    weights[3][10] = 100;
    EXPECT_EQ(fractionDone(third, &weights), 0.5);
    EXPECT_EQ(fractionDone(EngineProgress{1, 2, 11, 11}, &weights), 0.125);
    EXPECT_EQ(fractionDone(fourth, &weights), 1.0);
    EXPECT_EQ(fractionDone(EngineProgress{1, 2, 10, 9}, &weights), 0.0);
}

}  // namespace
}  // namespace tolvan::dose
