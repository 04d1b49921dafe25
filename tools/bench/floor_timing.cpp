#include "floor_timing.hpp"

#include "tolvan/engine/random_stream.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <random>

namespace bench {

namespace {

constexpr std::size_t argumentCount = 4096;  // a power of two, held in the L1 cache
using Arguments = std::array<double, argumentCount>;

// Arguments spread uniformly over [low, high), made once per function.
Arguments uniformArguments(double low, double high, std::uint32_t seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(low, high);
    Arguments args{};
    for (double& a : args)
        a = uniform(engine);
    return args;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// n calls of f on the arguments in turn; the results are summed so that none
// can be left out. Chained, each call's argument waits for the result of the call
// before (added times a zero the compiler cannot see), so that the calls run one
// after another as the calls of one history do.
template <typename F>
double timeCalls(std::uint64_t n, Arguments args, bool chained, F f)
{
    benchmark::DoNotOptimize(args.data());
    benchmark::ClobberMemory();
    double zero = 0.0;
    benchmark::DoNotOptimize(zero);
    double sum = 0.0;
    const auto start = std::chrono::steady_clock::now();
    if (chained) {
        double last = 0.0;
        for (std::uint64_t i = 0; i < n; ++i) {
            last = f(args[i & (argumentCount - 1)] + last * zero);
            sum += last;
        }
    } else {
        for (std::uint64_t i = 0; i < n; ++i)
            sum += f(args[i & (argumentCount - 1)]);
    }
    benchmark::DoNotOptimize(sum);
    return secondsSince(start);
}

}  // namespace

FloorTimes timeFloor(const FloorCounts& counts, tolvan::engine::RandomGenerator generator, bool chained)
{
    FloorTimes t;
    {
        // The cheapest draw there is: the generator's words a block at a time.
        tolvan::engine::RandomStream stream(generator);
        std::int64_t sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t i = 0; i < counts.draws; ++i)
            sum += stream.nextWord();
        benchmark::DoNotOptimize(sum);
        t.draws = secondsSince(start);
    }
    const auto& c = counts.calls;
    // Energies 1 .. 50 keV (the cross-section lookup) for log; logarithms of the
    // coefficients for exp; half scattering angles and angles up to pi for sin and
    // sincos; the azimuth for cos; entry angles for tan; the ratios sin/cos of
    // scattering angles for atan.
    t.log = timeCalls(c.log, uniformArguments(1.0, 50.0, 1), chained, [](double x) { return std::log(x); });
    t.exp = timeCalls(c.exp, uniformArguments(-5.0, 7.0, 2), chained, [](double x) { return std::exp(x); });
    t.sqrt = timeCalls(c.sqrt, uniformArguments(0.0, 1.0, 3), chained, [](double x) { return std::sqrt(x); });
    t.sin = timeCalls(c.sin, uniformArguments(0.0, 1.5707963, 4), chained, [](double x) { return std::sin(x); });
    t.cos = timeCalls(c.cos, uniformArguments(0.0, 6.2831853, 5), chained, [](double x) { return std::cos(x); });
    t.sincos = timeCalls(c.sincos, uniformArguments(0.0, 3.1415926, 6), chained, [](double x) {
        double s, co;
        ::sincos(x, &s, &co);
        return s + co;
    });
    t.tan = timeCalls(c.tan, uniformArguments(0.0, 0.3, 7), chained, [](double x) { return std::tan(x); });
    Arguments ratios = uniformArguments(-1.5, 1.5, 8);
    for (double& r : ratios)
        r = std::tan(r);
    t.atan = timeCalls(c.atan, ratios, chained, [](double x) { return std::atan(x); });
    return t;
}

}  // namespace bench
