#pragma once
// The engine's one source of random numbers: an additive lagged-Fibonacci
// generator with 55 words and modulus 16384, whose state lives between runs in
// Ransu.ini.

#include "tolvan/exchange/file_names.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvan::engine {

inline constexpr int rngWords = 55;
inline constexpr std::int32_t rngModulus = 16384;
// 16384.1 rounded to single precision: 16384.099609375 (bit pattern 0x46800033).
inline constexpr float rngDivisor = 16384.1f;
inline constexpr const char* randomStateFileName = tolvan::exchange::generatorStateFileName;

struct RandomGenerator {
    std::array<std::int32_t, rngWords + 1> rngTable{};  // rngTable[1..55]; [0] unused
    int rngOutIndex = 1;                                // the word the next draw replaces and returns
    int rngLagIndex = 1;                                // the word the next draw adds to it
    std::uint64_t drawCount = 0;                        // draws since loading; not part of the saved state

    // Advances the generator and returns the new word, 0 .. 16383.
    // Assumes the state holds words in 0..16383 and indices in 1..55.
    std::int32_t nextWord()
    {
        std::int32_t& out = rngTable[static_cast<std::size_t>(rngOutIndex)];
        std::int32_t word = out + rngTable[static_cast<std::size_t>(rngLagIndex)];
        if (word >= rngModulus)
            word -= rngModulus;
        out = word;
        if (--rngLagIndex == 0)
            rngLagIndex = rngWords;
        if (--rngOutIndex == 0)
            rngOutIndex = rngWords;
        ++drawCount;
        return word;
    }

    // The number of a word, in [0, 1): the word divided by rngDivisor, rounded once.
    static float valueOf(std::int32_t word)
    {
        return static_cast<float>(static_cast<double>(word) / static_cast<double>(rngDivisor));
    }

    // One draw in [0, 1); never reaches 1 (the largest is 0.99993289).
    float nextRandom() { return valueOf(nextWord()); }
};

// Reads Ransu.ini: 57 lines of "(I6)": words 1..55, then rngLagIndex, then
// rngOutIndex. Throws InputError for a missing file, fewer than 57 lines, a field
// that is not an integer, a word outside 0..16383, an index outside 1..55, or two
// equal indices (the generator would add each word to itself), or words that are
// all 0 (their sums stay 0).
RandomGenerator loadRandomState(const std::filesystem::path& path);

// The 57 lines of Ransu.ini, each right-aligned in 6 columns and ended by CR LF.
std::string formatRandomState(const RandomGenerator& generator);

// Writes Ransu.ini whole (temporary file renamed into place). Throws OutputError.
void saveRandomState(const std::filesystem::path& path, const RandomGenerator& generator);

}  // namespace tolvan::engine
