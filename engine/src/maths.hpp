#pragma once
// The transcendental functions of the engine, each called through here so that
// the counting build (TOLVAN_COUNT_CALLS) can tally the calls a run makes. In the
// normal build each is the C library's double-precision function, inlined.

#include "tolvan/engine/call_counts.hpp"

#include <cmath>

namespace tolvan::engine::maths {

#ifdef TOLVAN_COUNT_CALLS
extern CallCounts counted;
#define TOLVAN_COUNT_CALL(name) (++::tolvan::engine::maths::counted.name)
#else
#define TOLVAN_COUNT_CALL(name) ((void)0)
#endif

inline double log(double x)
{
    TOLVAN_COUNT_CALL(log);
    return std::log(x);
}
inline double exp(double x)
{
    TOLVAN_COUNT_CALL(exp);
    return std::exp(x);
}
inline double sqrt(double x)
{
    TOLVAN_COUNT_CALL(sqrt);
    return std::sqrt(x);
}
inline double sin(double x)
{
    TOLVAN_COUNT_CALL(sin);
    return std::sin(x);
}
inline double cos(double x)
{
    TOLVAN_COUNT_CALL(cos);
    return std::cos(x);
}
// The sine and cosine of one angle, as the separate functions give them.
inline void sincos(double x, double& s, double& c)
{
    TOLVAN_COUNT_CALL(sincos);
    ::sincos(x, &s, &c);
}
inline double tan(double x)
{
    TOLVAN_COUNT_CALL(tan);
    return std::tan(x);
}
inline double atan(double x)
{
    TOLVAN_COUNT_CALL(atan);
    return std::atan(x);
}

#undef TOLVAN_COUNT_CALL

}  // namespace tolvan::engine::maths
