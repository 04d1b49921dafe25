#pragma once
// Functions of one generator word, tabulated once. A draw is one of 16384 words,
// so a value that depends on a single draw only (its number, the free-path
// logarithm, the cosine and sine of an azimuth) is the same whether computed at
// the draw or looked up here.

#include "single_precision.hpp"
#include "tolvan/engine/random_generator.hpp"

#include <array>
#include <cmath>

namespace tolvan::engine {

struct RandomTables {
    std::array<float, rngModulus> value{};           // word / 16384.1, rounded once
    std::array<double, rngModulus> negativeLog{};    // -ln(value) in double; word 0 unused
    std::array<float, rngModulus> cosAzimuth{};      // cos((value x pi) x 2)
    std::array<float, rngModulus> sinAzimuth{};      // sin((value x pi) x 2)

    // One draw, its number looked up instead of divided out.
    float draw(RandomGenerator& rng) const { return value[static_cast<std::size_t>(rng.nextWord())]; }

    RandomTables()
    {
        for (int w = 0; w < rngModulus; ++w) {
            const float u = RandomGenerator::valueOf(w);
            value[static_cast<std::size_t>(w)] = u;
            negativeLog[static_cast<std::size_t>(w)] = w == 0 ? 0.0 : -std::log(static_cast<double>(u));
            const float psi = f32(static_cast<double>(u) * pi * 2.0);
            cosAzimuth[static_cast<std::size_t>(w)] = f32(std::cos(static_cast<double>(psi)));
            sinAzimuth[static_cast<std::size_t>(w)] = f32(std::sin(static_cast<double>(psi)));
        }
    }
};

}  // namespace tolvan::engine
