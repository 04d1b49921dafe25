// Histories per second of complete engine runs on the supplied physics data
// (50 % glandular, 5.0 cm) with a smooth stand-in spectrum of 10 to 30 keV, and
// the cost of the generator alone.
#include "fixture_files.hpp"
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/engine/run.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

namespace {

using tolvan::engine::testing::FixtureDirectory;
using tolvan::engine::testing::FixtureOptions;

// Puts the supplied physics tables and generator state into the fixture directory. Without
// overwrite_existing, copy_file would throw on a name already there.
void copySuppliedData(const FixtureDirectory& dir)
{
    for (const char* name : {"MUs3.dat", "Glandular_50.dat", "Breast_Muen.dat", "Ransu.ini"})
        std::filesystem::copy_file(std::filesystem::path(SUPPLIED_DATA_DIR) / name, dir.file(name),
                                   std::filesystem::copy_options::overwrite_existing);
}

void photonHistories(benchmark::State& state)
{
    FixtureOptions options;
    options.thicknessText = "5.0";
    options.historyText = std::to_string(state.range(0));
    // The same curve for every angle column: 1.0 at bin 90, 0.6 at bin 50 (1 - 1600/4000) and 0.1
    // at bin 150 (1 - 3600/4000), so no weight inside the window is negative.
    options.spectrum = [](int, int i) { return i >= 50 && i <= 150 ? 1.0 - (i - 90) * (i - 90) / 4000.0 : 0.0; };
    FixtureDirectory dir(options);
    copySuppliedData(dir);
    std::uint64_t histories = 0, draws = 0;
    for (auto _ : state) {
        // A new stream for each run keeps console text from piling up over the iterations.
        std::ostringstream console;
        const tolvan::engine::RunSummary summary = tolvan::engine::runEngine(dir.path(), console);
        histories += summary.photonsStarted;
        draws += summary.draws;
    }
    // Counting histories as items makes the reported items per second the histories per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(histories));
    state.counters["draws/history"] = static_cast<double>(draws) / static_cast<double>(histories);
}
BENCHMARK(photonHistories)->Arg(1000000)->Unit(benchmark::kMillisecond);

void generatorDraws(benchmark::State& state)
{
    // The state is loaded once, outside the timed loop, and the sequence runs on from one
    // iteration to the next.
    FixtureDirectory dir;
    tolvan::engine::RandomGenerator rng = tolvan::engine::loadRandomState(dir.file("Ransu.ini"));
    float sum = 0.0f;
    for (auto _ : state)
        sum += rng.nextRandom();
    // Uses the sum, so that the compiler cannot drop the draws as dead code.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(generatorDraws);

}  // namespace

BENCHMARK_MAIN();
