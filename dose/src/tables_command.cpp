#include "tolvan/dose/tables_command.hpp"

#include "tolvan/dose/batch_statistics.hpp"
#include "tolvan/dose/generator_state.hpp"
#include "tolvan/dose/job_runner.hpp"
#include "tolvan/dose/progress_line.hpp"
#include "tolvan/dose/shard_runner.hpp"
#include "tolvan/dose/supplied_tables.hpp"
#include "tolvan/dose/table_layout.hpp"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"

#include <chrono>
#include <deque>
#include <map>
#include <stdexcept>

namespace tolvan::dose {
namespace {

namespace spectrum = tolvan::spectrum;

// The target/filter combinations of the table window, with the fixed conditions of its
// left column: tilt 6 degrees, target angle 16 degrees, Be 0.8 mm, polycarbonate 1.5 mm.
struct Combination {
    const char* name;
    const char* fileName;
    spectrum::TargetMaterial target;
    const char* molybdenum;  // mm
    const char* rhodium;     // mm
    const char* aluminium;   // mm
};

constexpr Combination combinations[] = {
    {"MoMo", "MoMo.data", spectrum::TargetMaterial::Molybdenum, "0.03", "0", "0"},
    {"MoRh", "MoRh.data", spectrum::TargetMaterial::Molybdenum, "0", "0.025", "0"},
    {"W-Rh", "W-Rh.data", spectrum::TargetMaterial::Tungsten, "0", "0.025", "0"},
    {"W-Al", "W-Al.data", spectrum::TargetMaterial::Tungsten, "0", "0", "0.7"},
};

const Combination& combinationNamed(const std::string& name)
{
    for (const Combination& c : combinations) {
        if (name == c.name)
            return c;
    }
    throw std::logic_error("unknown combination " + name);
}

spectrum::ExposureFields tableExposure(const Combination& c, int tubeVoltage)
{
    spectrum::ExposureFields fields = spectrum::DefaultExposureFields(c.target);
    fields.tubeVoltage = std::to_string(tubeVoltage);
    fields.targetAngle = "16";
    fields.tubeTiltAngle = "6";
    fields.beryllium = "0.8";
    fields.compressionPlate = "0.15";
    fields.molybdenum = c.molybdenum;
    fields.rhodium = c.rhodium;
    fields.aluminium = c.aluminium;
    return fields;
}

}  // namespace

std::string tablePointName(const std::string& combination, int thicknessMm, int glandularPercent, int tubeVoltage)
{
    return combination + " " + std::to_string(thicknessMm) + " mm " + std::to_string(glandularPercent) + " % " +
        std::to_string(tubeVoltage) + " kV";
}

void checkTablesFolder(const TablesOptions& options)
{
    tolvan::exchange::checkFolderTakesNewFiles(options.outputDirectory);
    for (const std::string& name : options.combinations) {
        tolvan::exchange::checkWholeFileWritable(options.outputDirectory / combinationNamed(name).fileName);
    }
}

TableGrid::TableGrid(const Installation& setup, const TablesOptions& options) : options_(options)
{
    const spectrum::DataTables tables = loadSuppliedTables(setup.dataDirectory);
    const double histories = options.historiesPerPoint > 0 ? options.historiesPerPoint : defaultHistoriesPerPoint;

    values_.resize(options.combinations.size());
    pointsLeft_.assign(options.combinations.size(), 0);
    for (std::size_t t = 0; t < options.combinations.size(); ++t) {
        const Combination& combination = combinationNamed(options.combinations[t]);
        values_[t].assign(options.thicknessesMm.size(),
                          std::vector<std::vector<TablePoint>>(options.glandularPercents.size(),
                                                               std::vector<TablePoint>(options.tubeVoltages.size())));
        for (std::size_t v = 0; v < options.tubeVoltages.size(); ++v) {
            JobInputs inputs;
            inputs.target = combination.target;
            inputs.exposure = tableExposure(combination, options.tubeVoltages[v]);
            spectra_.emplace_back();
            spectrum::ComputeSpectrum(spectra_.back(), tables, inputs.target,
                                      spectrum::ReadExposureConditions(inputs.exposure));
            inputs.spectrum = &spectra_.back();
            for (std::size_t k = 0; k < options.thicknessesMm.size(); ++k) {
                for (std::size_t g = 0; g < options.glandularPercents.size(); ++g) {
                    inputs.thicknessCm = 0.1 * options.thicknessesMm[k];
                    inputs.glandIndex = options.glandularPercents[g] / 10;
                    const std::string name = tablePointName(combination.name, options.thicknessesMm[k],
                                                            options.glandularPercents[g], options.tubeVoltages[v]);
                    // One shard: the point's own state, so that the committed tables stay.
                    const auto shards = static_cast<std::size_t>(options.shardsPerPoint);
                    inputs.histories = histories / static_cast<double>(shards);
                    for (std::size_t shard = 0; shard < shards; ++shard) {
                        inputs.generatorState = shards == 1
                            ? seededState(options.seed, name)
                            : seededShardState(options.seed, name, std::to_string(shard));
                        runs_.push_back(inputs);
                        places_.push_back({t, k, g, v, shardsLeft_.size(), shard});
                    }
                    shardResults_.emplace_back(shards);
                    shardsLeft_.push_back(shards);
                    ++pointsLeft_[t];
                }
            }
        }
    }
}

void TableGrid::take(std::size_t index, const frontend::EngineResult& result)
{
    const PointPlace& p = places_[index];
    shardResults_[p.point][p.shard] = result;
    if (--shardsLeft_[p.point] > 0)
        return;
    std::vector<double> maxDoses, averageDoses;
    for (const frontend::EngineResult& shard : shardResults_[p.point]) {
        maxDoses.push_back(shard.MaxGlandularDose);
        averageDoses.push_back(shard.AverageGlandularDose);
    }
    values_[p.table][p.thickness][p.glandular][p.voltage] =
        TablePoint{batchMean(maxDoses).mean, batchMean(averageDoses).mean};
    if (--pointsLeft_[p.table] == 0) {
        tolvan::exchange::writeWholeFile(options_.outputDirectory /
                                             combinationNamed(options_.combinations[p.table]).fileName,
                                         tableFileText(values_[p.table]));
    }
}

void runTables(const Installation& setup, const TablesOptions& options)
{
    catchInterrupts();
    // The folder of the tables is checked before the first point runs, not when the
    // first table is done.
    checkTablesFolder(options);
    TableGrid grid(setup, options);
    if (!grid.runs().empty())
        checkEngineRuns(setup, grid.runs().front());
    const std::size_t points = grid.runs().size();
    const int parallel = options.jobs > 0 ? options.jobs : defaultJobCount();
    ProgressLine progress(setup.quiet);
    const auto start = std::chrono::steady_clock::now();
    runJobs(
        setup, grid.runs(), parallel,
        [&](std::size_t index, const JobOutcome& outcome) { grid.take(index, outcome.result); },
        [&](double fraction, std::size_t finished, std::size_t running) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double left = fraction > 0 ? seconds * (1 - fraction) / fraction : -1;
            progress.show("tables: " + std::to_string(finished) + "/" + std::to_string(points) + " runs done, " +
                          std::to_string(running) + " running, " +
                          (fraction > 0.01 ? "about " + durationText(left) + " left" : "estimating the time left"));
        });
    progress.end();
}

}  // namespace tolvan::dose
