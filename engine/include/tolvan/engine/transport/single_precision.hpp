#pragma once
// The engine stores every real as a 32-bit float and evaluates each formula in
// double, rounding once where the result is stored. f32() marks that rounding.

#include <cstdint>

namespace tolvan::engine {

inline float f32(double value)
{
    return static_cast<float>(value);
}

// Truncation toward zero, as every real-to-integer conversion of the engine.
inline int truncateToInt(double value)
{
    return static_cast<int>(value);
}

// The engine's pi: 3.141592 in single precision (bit pattern 0x40490FD8).
inline constexpr float pi = 3.141592f;
// The energy step of the grid: bin i is i * 0.2 keV (0.2f, bit pattern 0x3E4CCCCD).
inline constexpr float energyStep = 0.2f;
// keV per gram to mGy (bit pattern 0x2F30244B).
inline constexpr float keVPerGramToMilliGray = 1.602e-10f;
// 1/180 in single precision (bit pattern 0x3BB60B61).
inline constexpr float oneOver180 = 0.0055555557f;

}  // namespace tolvan::engine
