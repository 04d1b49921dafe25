// The block-wise stream against single draws of the generator: the same words in
// the same order, and the same state after any number of draws, for index pairs
// of every kind (the installed distance 31, distance 1 and 54, wraps at 1 and 55).
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/engine/random_stream.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace tolvan::engine {
namespace {

struct IndexPair {
    int outIndex;
    int lagIndex;
};

class RandomStreamTest : public ::testing::TestWithParam<IndexPair> {
protected:
    RandomGenerator start() const
    {
        RandomGenerator g;
        for (int i = 1; i <= rngWords; ++i)
            g.rngTable[static_cast<std::size_t>(i)] = (i * 7919 + 13) % rngModulus;
        g.rngTable[7] = 16383;  // sums that reach the modulus
        g.rngTable[8] = 16383;
        g.rngOutIndex = GetParam().outIndex;
        g.rngLagIndex = GetParam().lagIndex;
        g.drawCount = 5;
        return g;
    }
};

void expectSameState(const RandomGenerator& expected, const RandomGenerator& actual, std::uint64_t draws)
{
    EXPECT_EQ(actual.rngTable, expected.rngTable) << "after " << draws << " draws";
    EXPECT_EQ(actual.rngOutIndex, expected.rngOutIndex) << "after " << draws << " draws";
    EXPECT_EQ(actual.rngLagIndex, expected.rngLagIndex) << "after " << draws << " draws";
    EXPECT_EQ(actual.drawCount, expected.drawCount) << "after " << draws << " draws";
}

TEST_P(RandomStreamTest, SameWordsAndStateAsSingleDraws)
{
    RandomGenerator single = start();
    RandomStream stream(single);
    expectSameState(single, stream.state(), 0);
    // Past two block boundaries (4096 words each), with the state checked before
    // the first full turn of the table, at it, and around each boundary.
    const std::uint64_t checkpoints[] = {1, 54, 55, 56, 4095, 4096, 4097, 8192, 8193, 10000};
    std::uint64_t drawn = 0;
    for (const std::uint64_t until : checkpoints) {
        for (; drawn < until; ++drawn)
            ASSERT_EQ(stream.nextWord(), single.nextWord()) << "draw " << drawn;
        expectSameState(single, stream.state(), drawn);
    }
}

INSTANTIATE_TEST_SUITE_P(IndexPairs, RandomStreamTest,
                         ::testing::Values(IndexPair{55, 24}, IndexPair{24, 55}, IndexPair{1, 55}, IndexPair{55, 1},
                                           IndexPair{2, 1}, IndexPair{30, 31}, IndexPair{10, 5}));

}  // namespace
}  // namespace tolvan::engine
