/*
 * Prepares random generator states whose next draws a test has fixed, and finds the word that
 * yields a wanted draw.
 */
#include "scripted_generator.hpp"

#include <stdexcept>

namespace tolvan::engine::testing {

RandomGenerator scriptedGenerator(std::initializer_list<int> words)
{
    if (words.size() > 24)
        throw std::invalid_argument("at most 24 scripted draws");
    RandomGenerator g;
    g.rngOutIndex = 55;
    g.rngLagIndex = 24;
    for (int i = 1; i <= 55; ++i)
        g.rngTable[static_cast<std::size_t>(i)] = 0;
    int out = 55;
    for (int w : words)
        g.rngTable[static_cast<std::size_t>(out--)] = w;
    return g;
}

int wordFor(float u)
{
    int w = static_cast<int>(static_cast<double>(u) * rngDivisor);
    // The product is only a first guess; stepping up, then down, corrects rounding against
    // valueOf() itself.
    while (w + 1 < rngModulus && RandomGenerator::valueOf(w + 1) <= u)
        ++w;
    while (w > 0 && RandomGenerator::valueOf(w) > u)
        --w;
    return w;
}

}  // namespace tolvan::engine::testing
