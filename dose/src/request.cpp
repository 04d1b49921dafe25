#include "tolvan/dose/request.hpp"

#include "tolvan/dose/job_calculation.hpp"
#include "tolvan/dose/shard_runner.hpp"

#include "tolvan/format/numeric_value.hpp"
#include "tolvan/job/job_file.hpp"

#include <charconv>
#include <cmath>

namespace tolvan::dose {
namespace {

const char* const tubeVoltageRefusal = "管電圧が制限範囲を逸脱しています";

std::string shortestText(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

std::size_t shardCount(const DoseOptions& dose)
{
    if (dose.batches > 1)
        return 1;
    if (dose.shards > 0)
        return static_cast<std::size_t>(dose.shards);
    return defaultShardCount(dose.histories);
}

void checkDose(const DoseOptions& dose)
{
    using Limits = tolvan::job::JobLimits;
    if (dose.seed && (dose.rngState || dose.noWait)) {
        throw UsageError(std::string(dose.rngState ? "--rng-state" : "--no-wait") +
                         " and --seed exclude each other (a seeded calculation reads and writes no generator state)");
    }
    if (!tolvan::spectrum::TubeVoltageAccepted(tolvan::format::NumericValue(dose.exposure.tubeVoltage))) {
        throw UsageError("--kv " + dose.exposure.tubeVoltage + ": " + tubeVoltageRefusal +
                         " (the tube voltage must lie from 15 to 50 kV)");
    }
    const GeometryOptions& g = dose.geometry;
    const int thickness = std::stoi(dose.phantom.thicknessMm);
    const int mixture = thickness - 2 * g.shellMm;
    if (g.shellMm > 0 && mixture < Limits::leastMixtureMm) {
        throw UsageError("--shell " + std::to_string(g.shellMm) + ": two shells of " + std::to_string(g.shellMm) +
                         " mm leave " + std::to_string(mixture) + " mm of mixture in the " + std::to_string(thickness) +
                         " mm phantom; at least " + std::to_string(Limits::leastMixtureMm) + " mm are needed");
    }
    if (dose.histories / dose.batches < 1.0) {
        throw UsageError("--histories: fewer than one history per batch");
    }
    if (dose.histories != std::floor(dose.histories)) {
        throw UsageError("--histories " + shortestText(dose.histories) + ": not a whole number of histories");
    }
    if (dose.histories / dose.batches > mostHistoriesPerRun) {
        throw UsageError("--histories: more than 1e18 histories per batch (the engine counts photons in 64 bits)");
    }
    if (dose.batches > 1 && dose.shards > 0) {
        throw UsageError("--batches and --shards exclude each other (batches carry one random sequence, "
                         "shards have sequences of their own)");
    }
    if (dose.histories / static_cast<double>(shardCount(dose)) < 1.0) {
        throw UsageError("--histories: fewer than one history per shard");
    }
    if (dose.subTolvan6 && !classicEngineDescribes(dose)) {
        throw UsageError(
            "--sub-tolvan-6: sub_Tolvan_6 runs the classic configuration only (65 cm, no gap, no shell, "
            "a molybdenum or tungsten target without silver, copper, tin, pulses or HVL matching, a thickness up "
            "to 50 mm, a glandular fraction of 10, 20 ... 100 %)");
    }
    if (dose.scene.requested() && dose.batches > 1) {
        throw UsageError("--batches: a breast scene runs in shards (--shards K), each on a sequence of its own");
    }
    if (dose.sweep.given() && !dose.scene.file) {
        // The scene of the options has its focal spot at the source-to-image distance; a scene
        // file's sweep is checked against its own focal spot when the file is read.
        const tolvan::engine::Sweep sweep = sweepOf(dose.sweep, g.sourceImageDistanceCm * 10.0);
        if (!dose.scene.requested() && sweep.anglesDeg != std::vector<double>{0.0}) {
            throw UsageError("--projections: a sweep moves the focal spot, which the slab phantom's source cannot; "
                             "it needs the breast scene (--breast semicircle or --scene FILE)");
        }
    }
    const double perRun = dose.histories / static_cast<double>(dose.batches > 1 ? dose.batches : shardCount(dose));
    if (!dose.subTolvan6 && perRun > Limits::histories.highest) {
        throw UsageError("--histories: more than 1e15 histories per run, the most a job of tolvan-engine holds "
                         "(more shards or batches, or --sub-tolvan-6 in the classic configuration)");
    }
}

}  // namespace tolvan::dose
