#include "tolvan/engine/random_stream.hpp"

#include <algorithm>

namespace tolvan::engine {

namespace {
// An index of the table, 1 .. 55, from any integer.
int wrapIndex(long long i)
{
    const long long r = (i - 1) % rngWords;
    return static_cast<int>(r < 0 ? r + rngWords : r) + 1;
}
}  // namespace

RandomStream::RandomStream(const RandomGenerator& start)
    : start_(start),
      distance_(wrapIndex(static_cast<long long>(start.rngOutIndex) - start.rngLagIndex) % rngWords),
      next_(buffer_.size())
{
    // Draw n replaces the word at index out - n, so the word before draw 0 that
    // the recurrence calls x(m), m = -55 .. -1, is the table's word at out - m.
    for (int i = 0; i < rngWords; ++i)
        buffer_[static_cast<std::size_t>(rngWords + blockWords - rngWords + i)] =
            start.rngTable[static_cast<std::size_t>(
                wrapIndex(static_cast<long long>(start.rngOutIndex) + rngWords - i))];
    drawnBefore_ = 0;
    // The first refill moves these 55 words to the front and counts no draws.
    drawnBefore_ -= blockWords;
}

void RandomStream::refill()
{
    std::copy(buffer_.end() - rngWords, buffer_.end(), buffer_.begin());
    const std::size_t d = static_cast<std::size_t>(distance_);
    for (std::size_t i = rngWords; i < buffer_.size(); ++i)
        buffer_[i] = (buffer_[i - rngWords] + buffer_[i - rngWords + d]) & (rngModulus - 1);
    next_ = rngWords;
    drawnBefore_ += blockWords;
}

RandomGenerator RandomStream::state() const
{
    const std::uint64_t drawn = drawnBefore_ + (next_ - rngWords);
    RandomGenerator g = start_;
    // The 55 words before the next draw, x(n - 55) .. x(n - 1), each at the index
    // its draw replaced (draws before the first stand for the starting table).
    for (std::size_t i = next_ - rngWords; i < next_; ++i) {
        const long long m = static_cast<long long>(drawn) - static_cast<long long>(next_ - i);
        g.rngTable[static_cast<std::size_t>(wrapIndex(start_.rngOutIndex - m))] = buffer_[i];
    }
    g.rngOutIndex = wrapIndex(static_cast<long long>(start_.rngOutIndex) - static_cast<long long>(drawn % rngWords));
    g.rngLagIndex = wrapIndex(static_cast<long long>(start_.rngLagIndex) - static_cast<long long>(drawn % rngWords));
    g.drawCount = start_.drawCount + drawn;
    return g;
}

}  // namespace tolvan::engine
