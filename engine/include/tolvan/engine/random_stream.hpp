#pragma once
// The generator's words computed a block at a time. With both indices stepping
// down together, replacing word j by word j plus word k is, over the sequence of
// draws, the lagged Fibonacci recurrence x(n) = x(n - 55) + x(n - 55 + d) mod
// 16384, d being the distance rngOutIndex - rngLagIndex (mod 55). A block of words
// is one pass of that recurrence over a buffer, and a draw is then one read. The
// words, their order and the final state are those of RandomGenerator.

#include "tolvan/engine/random_generator.hpp"

#include <array>
#include <cstdint>

namespace tolvan::engine {

class RandomStream {
public:
    // Starts where `start` stands: the first word is the one start.nextWord() would
    // return. Assumes the state passed loadRandomState's checks (words 0..16383,
    // indices 1..55 and different).
    explicit RandomStream(const RandomGenerator& start);

    // The next word, 0 .. 16383.
    std::int32_t nextWord()
    {
        if (next_ == buffer_.size())
            refill();
        return buffer_[next_++];
    }

    // The generator as as many single draws would have left it: the table, both
    // indices, and drawCount raised by the number of words drawn here.
    RandomGenerator state() const;

private:
    static constexpr std::size_t blockWords = 4096;
    void refill();

    RandomGenerator start_;
    int distance_;  // d, 1 .. 54
    // buffer_[0 .. 54] the 55 words before the block, then the block.
    std::array<std::int32_t, rngWords + blockWords> buffer_{};
    std::size_t next_;               // index of the next word to draw
    std::uint64_t drawnBefore_ = 0;  // words drawn in the blocks before this one
};

}  // namespace tolvan::engine
