#pragma once
// The floor of an engine run: the time of exactly as many generator draws and
// calls of each transcendental function as the run made, each in a tight loop of
// its own, with no other work between them.

#include "counting_maths.hpp"
#include "tolvan/engine/random_generator.hpp"

#include <cstdint>

namespace bench {

struct FloorCounts {
    std::uint64_t draws = 0;
    CallCounts calls;
};

// Seconds per kind of work, and their sum.
struct FloorTimes {
    double draws = 0, log = 0, exp = 0, sqrt = 0, sin = 0, cos = 0, sincos = 0, tan = 0, atan = 0;
    double total() const { return draws + log + exp + sqrt + sin + cos + sincos + tan + atan; }
};

// Draws come from `generator` (a copy of the run's starting state); the
// functions take arguments from the ranges the engine calls them with. Unchained,
// the calls are independent and overlap in the processor (the floor proper);
// chained, each waits for the result of the one before, as within a history
// (draws never wait: their words do not depend on the photon).
FloorTimes timeFloor(const FloorCounts& counts, tolvan::engine::RandomGenerator generator, bool chained);

}  // namespace bench
