#pragma once
// Functions of one generator word, tabulated once. A draw is one of 16384 words,
// so a value that depends on a single draw only (its number, the free-path
// logarithm, the cosine and sine of an azimuth) is the same whether computed at
// the draw or looked up here.

#include "tolvan/engine/transport/maths.hpp"
#include "tolvan/engine/transport/single_precision.hpp"
#include "tolvan/engine/random_generator.hpp"

#include <array>

namespace tolvan::engine {

struct RandomTables {
    static constexpr double reciprocalDivisor = 1.0 / static_cast<double>(rngDivisor);

    std::array<float, rngModulus> value{};         // word / 16384.1, rounded once
    std::array<double, rngModulus> negativeLog{};  // -ln(value) in double; word 0 unused
    std::array<float, rngModulus> cosAzimuth{};    // cos((value x pi) x 2)
    std::array<float, rngModulus> sinAzimuth{};    // sin((value x pi) x 2)

    // The number of a word, multiplied out instead of divided out or looked up:
    // for every word 0 .. 16383 the product with the reciprocal of the divisor
    // rounds to the same float as the quotient (the tests check all of them), and
    // a multiplication is quicker than a division or a load from a 64 KB table.
    static float number(std::int32_t word) { return f32(static_cast<double>(word) * reciprocalDivisor); }

    // One draw and its number. Generator is RandomGenerator or RandomStream (the
    // same words).
    template <class Generator>
    float draw(Generator& rng) const
    {
        return number(rng.nextWord());
    }

    RandomTables() : RandomTables(LibraryMaths{}) { }
    // The tables computed with the functions of Maths (maths.hpp).
    template <class Maths>
    explicit RandomTables(Maths)
    {
        for (int w = 0; w < rngModulus; ++w) {
            const float u = RandomGenerator::valueOf(w);
            value[static_cast<std::size_t>(w)] = u;
            negativeLog[static_cast<std::size_t>(w)] = w == 0 ? 0.0 : -Maths::log(static_cast<double>(u));
            const float psi = f32(static_cast<double>(u) * pi * 2.0);
            cosAzimuth[static_cast<std::size_t>(w)] = f32(Maths::cos(static_cast<double>(psi)));
            sinAzimuth[static_cast<std::size_t>(w)] = f32(Maths::sin(static_cast<double>(psi)));
        }
    }
};

}  // namespace tolvan::engine
