/*
 * Checks the additive generator that supplies the engine's random numbers: 55 words, addressed
 * from 1, and two indices into them. A draw adds the word at rngLagIndex to the one at rngOutIndex
 * modulo 16384, stores the sum in the out slot and then lowers both indices, going from 1 back to
 * 55. The later tests take this state through Ransu.ini, covering its exact layout, a round trip
 * and the message for each kind of damaged line.
 */
#include "fixture_files.hpp"
#include "scripted_generator.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/random_generator.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace tolvan::engine {
namespace {

// Sets just the two slots the next draw reads, so its result can be worked out by hand. The two
// positions must differ, or the second write replaces the first.
RandomGenerator withWords(int outIndex, int outWord, int lagIndex, int lagWord)
{
    RandomGenerator g;
    g.rngOutIndex = outIndex;
    g.rngLagIndex = lagIndex;
    g.rngTable[static_cast<std::size_t>(outIndex)] = outWord;
    g.rngTable[static_cast<std::size_t>(lagIndex)] = lagWord;
    return g;
}

TEST(RandomGenerator, WrapAroundGivesExactZero)
{
    // 16383 + 1 equals the modulus, so the stored word is 0 and the draw is exactly 0.0, a value
    // that code taking its logarithm has to allow for.
    RandomGenerator g = withWords(10, 16383, 5, 1);
    EXPECT_EQ(g.nextRandom(), 0.0f);
    EXPECT_EQ(g.rngTable[10], 0);
}

TEST(RandomGenerator, LargestDrawStaysBelowOne)
{
    RandomGenerator g = withWords(10, 16383, 5, 0);
    const float u = g.nextRandom();
    // The divisor is 16384.1 rounded to single precision; being larger than the largest word, it
    // keeps the quotient below 1.
    EXPECT_EQ(u, static_cast<float>(16383.0 / 16384.099609375));
    EXPECT_NEAR(u, 0.99993289, 1e-8);
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(rngDivisor, 16384.099609375f);
}

TEST(RandomGenerator, IndicesStepDownAndWrapFromOneTo55)
{
    RandomGenerator g = withWords(1, 3, 2, 4);
    g.nextRandom();
    EXPECT_EQ(g.rngOutIndex, 55);
    EXPECT_EQ(g.rngLagIndex, 1);
    g.nextRandom();
    EXPECT_EQ(g.rngOutIndex, 54);
    EXPECT_EQ(g.rngLagIndex, 55);
}

TEST(RandomGenerator, FirstDrawsFrom24And55)
{
    RandomGenerator g;
    for (int i = 1; i <= 55; ++i)
        g.rngTable[static_cast<std::size_t>(i)] = i * 300;
    g.rngLagIndex = 24;
    g.rngOutIndex = 55;
    // 16500 + 7200 - 16384 = 7316; the next draw uses the slots one lower, 16200 + 6900 - 16384 =
    // 6716.
    EXPECT_EQ(g.nextWord(), (55 * 300 + 24 * 300) % 16384);
    EXPECT_EQ(g.nextWord(), (54 * 300 + 23 * 300) % 16384);
    EXPECT_EQ(g.drawCount, 2u);
}

TEST(RandomState, SavedFormatRightAlignedSixColumnsCrLf)
{
    RandomGenerator g;
    g.rngTable[1] = 0;
    g.rngTable[2] = 16383;
    g.rngLagIndex = 24;
    g.rngOutIndex = 55;
    const std::string text = formatRandomState(g);
    EXPECT_EQ(text.substr(0, 16), "     0\r\n 16383\r\n");
    EXPECT_EQ(text.size(), 57u * 8u);
    EXPECT_EQ(text.substr(55 * 8), "    24\r\n    55\r\n");
}

TEST(RandomState, SaveAndLoadRoundTrip)
{
    testing::FixtureDirectory dir;
    RandomGenerator g = loadRandomState(dir.file("Ransu.ini"));
    // More draws than the table has slots, so all 55 words have been rewritten and both indices
    // have wrapped before the state is saved.
    for (int i = 0; i < 100; ++i)
        g.nextWord();
    saveRandomState(dir.file("Ransu.ini"), g);
    const RandomGenerator back = loadRandomState(dir.file("Ransu.ini"));
    EXPECT_EQ(back.rngTable, g.rngTable);
    EXPECT_EQ(back.rngOutIndex, g.rngOutIndex);
    EXPECT_EQ(back.rngLagIndex, g.rngLagIndex);
    EXPECT_EQ(dir.read("Ransu.ini"), formatRandomState(g));
}

struct BadStateCase {
    int line;  // 1..57, 0 to cut the file
    const char* text;
    const char* message;
};

void PrintTo(const BadStateCase& c, std::ostream* os)
{
    *os << "line " << c.line << " \"" << c.text << '"';
}

class BadRandomState : public ::testing::TestWithParam<BadStateCase> { };

TEST_P(BadRandomState, IsRefusedWithLineAndReason)
{
    testing::FixtureDirectory dir;
    std::string state = testing::randomStateText();
    const BadStateCase& c = GetParam();
    if (c.line == 0) {
        state = state.substr(0, 56 * 8);
    } else {
        // Replaces the six columns and leaves CR LF alone, so a case text must be exactly six
        // characters wide or the following lines shift.
        state.replace(static_cast<std::size_t>(c.line - 1) * 8, 6, c.text);
    }
    dir.write("Ransu.ini", state);
    try {
        loadRandomState(dir.file("Ransu.ini"));
        FAIL() << "accepted";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRandomState,
    ::testing::Values(
        BadStateCase{0, "",
                     "Ransu.ini, line 57: the file ends here; it needs 57 lines (55 words and two indices) and has 56"},
        BadStateCase{3, " 16384", "Ransu.ini, line 3: word 16384 is outside 0 to 16383"},
        BadStateCase{4, "    -1", "Ransu.ini, line 4: word -1 is outside 0 to 16383"},
        BadStateCase{5, "   1.5", "Ransu.ini, line 5: field 1 is not an integer (\"   1.5\")"},
        BadStateCase{6, "   abc", "Ransu.ini, line 6: field 1 is not a number (\"   abc\")"},
        BadStateCase{56, "     0", "Ransu.ini, line 56: index 0 is outside 1 to 55"},
        BadStateCase{57, "    56", "Ransu.ini, line 57: index 56 is outside 1 to 55"},
        BadStateCase{57, "    24",
                     "Ransu.ini, line 57: the two indices are equal (24); they must differ by the generator's lag"}));

TEST(RandomState, MissingFileIsReported)
{
    testing::FixtureDirectory dir;
    std::filesystem::remove(dir.file("Ransu.ini"));
    EXPECT_THROW(loadRandomState(dir.file("Ransu.ini")), InputError);
}

TEST(ScriptedGenerator, GivesTheChosenWords)
{
    RandomGenerator g = testing::scriptedGenerator({7, 0, 16383, 42});
    EXPECT_EQ(g.nextWord(), 7);
    EXPECT_EQ(g.nextWord(), 0);
    EXPECT_EQ(g.nextWord(), 16383);
    EXPECT_EQ(g.nextWord(), 42);
    // No word gives exactly 0.5: 8192 gives 0.499997 and 8193 gives 0.500058, so the word chosen
    // must come from the lower side.
    EXPECT_EQ(RandomGenerator::valueOf(testing::wordFor(0.5f)) <= 0.5f, true);
}

}  // namespace
}  // namespace tolvan::engine
