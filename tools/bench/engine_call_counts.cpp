// One complete engine run in the working directory given as the argument, by
// the counting build of the engine library; prints the random draws and the
// calls of each transcendental function the run made, one "name count" per line.
#include "tolvan/engine/call_counts.hpp"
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
    if (!countsCalls()) {
        std::fprintf(stderr, "engine_call_counts: linked with an engine library that does not count\n");
        return 2;
    }
    try {
        std::ostream console(nullptr);
        resetCallCounts();
        const RunSummary summary = runEngine(argv[1], console);
        const CallCounts c = callCounts();
        std::printf("histories %llu\naccepted %llu\ndraws %llu\n", static_cast<unsigned long long>(summary.photonsStarted),
                    static_cast<unsigned long long>(summary.photonsAccepted),
                    static_cast<unsigned long long>(summary.draws));
        const std::pair<const char*, std::uint64_t> calls[] = {{"log", c.log}, {"exp", c.exp},       {"sqrt", c.sqrt},
                                                               {"sin", c.sin}, {"cos", c.cos},       {"sincos", c.sincos},
                                                               {"tan", c.tan}, {"atan", c.atan}};
        for (const auto& [name, count] : calls)
            std::printf("%s %llu\n", name, static_cast<unsigned long long>(count));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_call_counts: %s\n", e.what());
        return 1;
    }
    return 0;
}
