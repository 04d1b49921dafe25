// One complete engine run in the working directory given as the argument, with the
// photon loops instantiated with the counting maths policy; prints the random draws
// and the calls of each transcendental function the run made, one "name count" per
// line. (The two arc tangents of the geometry, taken before the loops, are not counted.)
#include "counting_maths.hpp"

#include "tolvan/engine/photon_loops.hpp"
#include "tolvan/engine/run.hpp"

#include <cstdio>
#include <exception>
#include <ostream>
#include <utility>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: engine_call_counts WORKING_DIR\n");
        return 2;
    }
    using namespace tolvan::engine;
    using bench::CountingMaths;
    try {
        std::ostream console(nullptr);
        const PhotonLoop counting = [](const PhotonLoopInputs& in, RandomGenerator& rng, Tallies& tallies,
                                       const PairProgress& progress) {
            return simulatePhotons<CountingMaths>(in, rng, tallies, progress);
        };
        CountingMaths::counts = {};
        const RunSummary summary = runEngine(argv[1], console, counting);
        const bench::CallCounts c = CountingMaths::counts;
        std::printf(
            "histories %llu\naccepted %llu\ndraws %llu\n", static_cast<unsigned long long>(summary.photonsStarted),
            static_cast<unsigned long long>(summary.photonsAccepted), static_cast<unsigned long long>(summary.draws));
        const std::pair<const char*, std::uint64_t> calls[] = {{"log", c.log}, {"exp", c.exp},  {"sqrt", c.sqrt},
                                                               {"sin", c.sin}, {"cos", c.cos},  {"sincos", c.sincos},
                                                               {"tan", c.tan}, {"atan", c.atan}};
        for (const auto& [name, count] : calls)
            std::printf("%s %llu\n", name, static_cast<unsigned long long>(count));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_call_counts: %s\n", e.what());
        return 1;
    }
    return 0;
}
