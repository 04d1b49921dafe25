#pragma once
// A generator state whose next draws are words chosen by the test: with the
// output index at 55 and the lag index at 24, the first 24 draws add the lag words
// 24, 23, ... 1 (set to 0) to the words 55, 54, ... 32 (set to the wanted words).

#include "tolvan/engine/random_generator.hpp"

#include <initializer_list>

namespace tolvan::engine::testing {

RandomGenerator scriptedGenerator(std::initializer_list<int> words);

// The word whose draw is the largest value not above u.
int wordFor(float u);

}  // namespace tolvan::engine::testing
