#include "tables_command.h"

#include "generator_state.h"
#include "job_runner.h"
#include "progress_line.h"
#include "table_layout.h"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"

#include <chrono>
#include <deque>
#include <map>
#include <stdexcept>
#include <thread>

namespace batch {
namespace {

namespace spectrum = tolvan::spectrum;

// The target/filter combinations of the table window, with the fixed conditions of its
// left column: tilt 6 degrees, target angle 16 degrees, Be 0.8 mm, polycarbonate 1.5 mm.
struct Combination {
    const char* Name;
    const char* FileName;
    spectrum::TargetMaterial Target;
    const char* Molybdenum;  // mm
    const char* Rhodium;     // mm
    const char* Aluminium;   // mm
};

constexpr Combination Combinations[] = {
    {"MoMo", "MoMo.data", spectrum::TargetMaterial::Molybdenum, "0.03", "0", "0"},
    {"MoRh", "MoRh.data", spectrum::TargetMaterial::Molybdenum, "0", "0.025", "0"},
    {"W-Rh", "W-Rh.data", spectrum::TargetMaterial::Tungsten, "0", "0.025", "0"},
    {"W-Al", "W-Al.data", spectrum::TargetMaterial::Tungsten, "0", "0", "0.7"},
};

const Combination& CombinationNamed(const std::string& name) {
    for (const Combination& c : Combinations) {
        if (name == c.Name) return c;
    }
    throw std::logic_error("unknown combination " + name);
}

spectrum::ExposureFields TableExposure(const Combination& c, int tubeVoltage) {
    spectrum::ExposureFields fields = spectrum::DefaultExposureFields(c.Target);
    fields.tubeVoltage = std::to_string(tubeVoltage);
    fields.targetAngle = "16";
    fields.tubeTiltAngle = "6";
    fields.beryllium = "0.8";
    fields.compressionPlate = "0.15";
    fields.molybdenum = c.Molybdenum;
    fields.rhodium = c.Rhodium;
    fields.aluminium = c.Aluminium;
    return fields;
}

// Where a job's result goes.
struct PointPlace {
    std::size_t Table, Thickness, Glandular, Voltage;
};

}  // namespace

std::string TablePointName(const std::string& combination, int thicknessMm, int glandularPercent, int tubeVoltage) {
    return combination + " " + std::to_string(thicknessMm) + " mm " + std::to_string(glandularPercent) + " % " +
           std::to_string(tubeVoltage) + " kV";
}

void RunTables(const Installation& setup, const TablesOptions& options) {
    CatchInterrupts();
    // The folder of the tables is checked before the first point runs, not when the
    // first table is done.
    tolvan::exchange::checkFolderTakesNewFiles(options.OutputDirectory);
    for (const std::string& name : options.Combinations) {
        tolvan::exchange::checkWholeFileWritable(options.OutputDirectory / CombinationNamed(name).FileName);
    }
    const spectrum::DataTables tables = spectrum::LoadDataTables(setup.DataDirectory);
    const std::filesystem::path installedState = setup.DataDirectory / GeneratorStateFileName;
    const double histories = options.HistoriesPerPoint > 0 ? options.HistoriesPerPoint : DefaultHistoriesPerPoint;

    std::deque<spectrum::SpectrumState> spectra;  // stable addresses for the jobs
    std::vector<JobInputs> jobs;
    std::vector<PointPlace> places;
    std::vector<TableValues> values(options.Combinations.size());
    std::vector<std::size_t> pointsLeft(options.Combinations.size(), 0);
    for (std::size_t t = 0; t < options.Combinations.size(); ++t) {
        const Combination& combination = CombinationNamed(options.Combinations[t]);
        values[t].assign(options.ThicknessesMm.size(),
                         std::vector<std::vector<TablePoint>>(options.GlandularPercents.size(),
                                                              std::vector<TablePoint>(options.TubeVoltages.size())));
        for (std::size_t v = 0; v < options.TubeVoltages.size(); ++v) {
            JobInputs inputs;
            inputs.Target = combination.Target;
            inputs.Exposure = TableExposure(combination, options.TubeVoltages[v]);
            spectra.emplace_back();
            spectrum::ComputeSpectrum(spectra.back(), tables, inputs.Target,
                                      spectrum::ReadExposureConditions(inputs.Exposure));
            inputs.Spectrum = &spectra.back();
            inputs.Histories = histories;
            for (std::size_t k = 0; k < options.ThicknessesMm.size(); ++k) {
                for (std::size_t g = 0; g < options.GlandularPercents.size(); ++g) {
                    inputs.ThicknessCm = 0.1 * options.ThicknessesMm[k];
                    inputs.GlandIndex = options.GlandularPercents[g] / 10;
                    inputs.GeneratorState = SeededState(
                        options.Seed,
                        TablePointName(combination.Name, options.ThicknessesMm[k], options.GlandularPercents[g],
                                       options.TubeVoltages[v]),
                        installedState);
                    jobs.push_back(inputs);
                    places.push_back({t, k, g, v});
                    ++pointsLeft[t];
                }
            }
        }
    }

    const int parallel = options.Jobs > 0 ? options.Jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    ProgressLine progress(setup.Quiet);
    const auto start = std::chrono::steady_clock::now();
    RunJobs(
        setup, jobs, parallel,
        [&](std::size_t index, const JobOutcome& outcome) {
            const PointPlace& p = places[index];
            values[p.Table][p.Thickness][p.Glandular][p.Voltage] =
                TablePoint{outcome.Result.MaxGlandularDose, outcome.Result.AverageGlandularDose};
            if (--pointsLeft[p.Table] == 0) {
                tolvan::exchange::writeWholeFile(options.OutputDirectory / CombinationNamed(options.Combinations[p.Table]).FileName,
                                               TableFileText(values[p.Table]));
            }
        },
        [&](double fraction, std::size_t finished, std::size_t running) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double left = fraction > 0 ? seconds * (1 - fraction) / fraction : -1;
            progress.Show("tables: " + std::to_string(finished) + "/" + std::to_string(jobs.size()) + " runs done, " +
                          std::to_string(running) + " running, " +
                          (fraction > 0.01 ? "about " + DurationText(left) + " left" : "estimating the time left"));
        });
    progress.End();
}

}  // namespace batch
