#include "tolvan/dose/generator_state.hpp"

#include "driver_process.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tolvan::dose {
namespace {

// A seeded state takes the index pair of the supplied Ransu.ini, never that of the working
// folder's, which moves on with every run: the same seed gives the same numbers however many
// calculations ran there before.
TEST(SeededState, HasTheIndexPairOfTheSuppliedState)
{
    const std::string supplied = tolvan::format::ReadWholeFile(std::filesystem::path(TOLVAN_DATA_DIR) / "Ransu.ini");
    ASSERT_GE(supplied.size(), 16u);
    EXPECT_EQ(seededState(7, "dose").substr(55 * 8), supplied.substr(supplied.size() - 16));
}

TEST(SeededState, FiftySevenLinesOfSixColumnsWithTheSuppliedIndices)
{
    const std::string state = seededState(20240601, "MoMo 20 mm 10 % 24 kV");
    ASSERT_EQ(state.size(), 57u * 8u);
    bool anyOdd = false;
    for (int line = 0; line < 55; ++line) {
        const std::string field = state.substr(8 * line, 6);
        EXPECT_EQ(state.substr(8 * line + 6, 2), "\r\n");
        const int word = std::stoi(field);
        EXPECT_GE(word, 0);
        EXPECT_LE(word, 16383);
        anyOdd = anyOdd || word % 2 != 0;
    }
    EXPECT_TRUE(anyOdd);
    EXPECT_EQ(state.substr(55 * 8), "    24\r\n    55\r\n");
}

// The scheme of README.md worked by hand (in Python) for the tables' default seed: words
// SplitMix64(seed ^ FNV-1a(point)) >> 50. The supplied tables are reproducible only while
// these stay.
TEST(SeededState, GivesTheWordsOfTheDocumentedScheme)
{
    const std::string state = seededState(20240601, "MoMo 20 mm 10 % 24 kV");
    EXPECT_EQ(state.substr(0, 5 * 8), " 14343\r\n  7661\r\n  2246\r\n  2813\r\n 10406\r\n");
    EXPECT_EQ(state.substr(54 * 8, 8), "  2091\r\n");
}

TEST(SeededState, TheSameSeedAndPointGiveTheSameStateAndOthersDiffer)
{
    const std::string state = seededState(1, "W-Al 50 mm 70 % 34 kV");
    EXPECT_EQ(seededState(1, "W-Al 50 mm 70 % 34 kV"), state);
    std::set<std::string> states{state};
    states.insert(seededState(2, "W-Al 50 mm 70 % 34 kV"));
    states.insert(seededState(1, "W-Al 50 mm 70 % 32 kV"));
    states.insert(seededState(1, "W-Rh 50 mm 70 % 34 kV"));
    EXPECT_EQ(states.size(), 4u);
}

TEST(SeededState, APointsShardsHaveStatesOfTheirOwnWithTheSuppliedIndices)
{
    std::set<std::string> states{seededState(1, "MoMo 20 mm 10 % 24 kV")};
    for (const char* tag : {"0", "1", "2"})
        states.insert(seededShardState(1, "MoMo 20 mm 10 % 24 kV", tag));
    states.insert(seededShardState(1, "MoMo 20 mm 10 % 26 kV", "0"));
    EXPECT_EQ(states.size(), 5u);
    EXPECT_EQ(seededShardState(1, "MoMo 20 mm 10 % 24 kV", "1"), seededShardState(1, "MoMo 20 mm 10 % 24 kV", "1"));
    EXPECT_EQ(seededShardState(1, "MoMo 20 mm 10 % 24 kV", "1").substr(55 * 8), "    24\r\n    55\r\n");
}

}  // namespace
}  // namespace tolvan::dose
