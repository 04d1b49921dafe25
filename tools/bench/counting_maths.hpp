#pragma once
// A maths policy for the engine's photon loops that counts every call of each
// transcendental function and then makes it as the engine does (LibraryMaths).

#include "tolvan/engine/transport/maths.hpp"

#include <cstdint>

namespace bench {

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

struct CountingMaths {
    using Library = tolvan::engine::LibraryMaths;
    static inline CallCounts counts;

    static double log(double x) { return ++counts.log, Library::log(x); }
    static double exp(double x) { return ++counts.exp, Library::exp(x); }
    static double sqrt(double x) { return ++counts.sqrt, Library::sqrt(x); }
    static double sin(double x) { return ++counts.sin, Library::sin(x); }
    static double cos(double x) { return ++counts.cos, Library::cos(x); }
    static void sincos(double x, double& s, double& c) { ++counts.sincos, Library::sincos(x, s, c); }
    static double tan(double x) { return ++counts.tan, Library::tan(x); }
    static double atan(double x) { return ++counts.atan, Library::atan(x); }
};

}  // namespace bench
