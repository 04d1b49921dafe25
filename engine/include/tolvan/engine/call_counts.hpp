#pragma once
// Calls of the transcendental functions made by the engine, counted in the
// counting build of the library (tolvan_engine_counting, compiled with
// TOLVAN_COUNT_CALLS). The normal build counts nothing and pays nothing.

#include <cstdint>

namespace tolvan::engine {

struct CallCounts {
    std::uint64_t log = 0;
    std::uint64_t exp = 0;
    std::uint64_t sqrt = 0;
    std::uint64_t sin = 0;
    std::uint64_t cos = 0;
    std::uint64_t sincos = 0;  // sine and cosine of one angle in one call
    std::uint64_t tan = 0;
    std::uint64_t atan = 0;
};

// Whether this library counts (the counting build).
bool countsCalls();

// The calls made since the process started, or since the last reset; all zero in
// the normal build.
CallCounts callCounts();
void resetCallCounts();

}  // namespace tolvan::engine
