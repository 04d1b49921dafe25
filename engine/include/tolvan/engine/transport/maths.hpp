#pragma once
// The transcendental functions of the photon loops, as a policy: every call of
// log, exp, sqrt, sin, cos, sincos, tan and atan goes through a type with these
// static functions. LibraryMaths is the C library's double-precision function,
// inlined; a program that wants to know how many calls a run makes (the speed
// benchmark's floor) instantiates the loops with a policy of its own that counts
// and then calls LibraryMaths.

#include <cmath>

namespace tolvan::engine {

struct LibraryMaths {
    static double log(double x) { return std::log(x); }
    static double exp(double x) { return std::exp(x); }
    static double sqrt(double x) { return std::sqrt(x); }
    static double sin(double x) { return std::sin(x); }
    static double cos(double x) { return std::cos(x); }
    // The sine and cosine of one angle, as the separate functions give them.
    static void sincos(double x, double& s, double& c) { ::sincos(x, &s, &c); }
    static double tan(double x) { return std::tan(x); }
    static double atan(double x) { return std::atan(x); }
};

}  // namespace tolvan::engine
