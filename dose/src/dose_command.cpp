#include "tolvan/dose/dose_command.hpp"

#include "tolvan/dose/dose_beam.hpp"

#include "tolvan/dose/generator_state.hpp"
#include "tolvan/dose/glandular_tissue_dose.hpp"
#include "tolvan/dose/job_calculation.hpp"
#include "tolvan/dose/job_report.hpp"
#include "tolvan/dose/job_runner.hpp"
#include "tolvan/dose/progress_line.hpp"
#include "tolvan/dose/scene_dose.hpp"
#include "tolvan/dose/shard_runner.hpp"
#include "tolvan/dose/supplied_tables.hpp"
#include "tolvan/json/json.hpp"

#include "tolvan/exchange/history_file.h"
#include "tolvan/exchange/phantom_file.h"
#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/number_pattern.hpp"
#include "tolvan/format/numeric_value.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace tolvan::dose {
namespace {

using tolvan::json::Json;

using tolvan::format::FormatNumber;

std::vector<double> batchValues(const DoseReport& report, double frontend::EngineResult::*field)
{
    std::vector<double> values;
    for (const auto& result : report.batches)
        values.push_back(result.*field);
    return values;
}

struct FigureField {
    const char* key;
    double frontend::EngineResult::*field;
};

constexpr FigureField airKerma{"simulated_air_kerma_mGy", &frontend::EngineResult::AirKerma};
constexpr FigureField surfaceDose{"max_surface_dose", &frontend::EngineResult::ReferenceDose};
constexpr FigureField maxGlandularDose{"max_glandular_dose", &frontend::EngineResult::MaxGlandularDose};
constexpr FigureField averageGlandularDose{"average_glandular_dose", &frontend::EngineResult::AverageGlandularDose};

// A figure over the runs: the ratio of the sums where every run gives its sums, else the
// mean of the runs' figures.
MeanAndError merged(const DoseReport& report, const FigureField& figure)
{
    // The air kerma of the simulated photons stays a run's, as for batches: the mean.
    if (report.mergedTolvanEngineResult && figure.field != airKerma.field) {
        MeanAndError merged = batchMean(batchValues(report, figure.field));
        merged.mean = classicFiguresOf(*report.mergedTolvanEngineResult).*figure.field;
        return merged;
    }
    const auto sums = report.sums.find(figure.key);
    if (sums != report.sums.end() && sums->second.size() == report.batches.size())
        return ratioOfSums(sums->second);
    return batchMean(batchValues(report, figure.field));
}

std::string rightAligned(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : " " + text;
}

std::string centred(const std::string& text, std::size_t width)
{
    const std::size_t left = text.size() < width ? (width - text.size()) / 2 : 0;
    return std::string(left, ' ') + text +
        std::string(width > left + text.size() ? width - left - text.size() : 0, ' ');
}

// A count of histories as run: "1.000E+08" where four digits hold it, else every digit
// ("10003000"), so that a count HIST.dat or the shards changed shows as it is.
std::string countText(double count)
{
    const std::string text = FormatNumber(count, "0.000E+00");
    if (tolvan::format::NumericValue(text) == count)
        return text;
    char whole[32];
    std::snprintf(whole, sizeof whole, "%.0f", count);
    return whole;
}

std::string withError(const MeanAndError& figure, const char* pattern, std::size_t batches)
{
    std::string text = FormatNumber(figure.mean, pattern);
    if (batches > 1)
        text += " +- " + FormatNumber(figure.standardError, pattern);
    return text;
}

}  // namespace

std::string perRunText(const DoseReport& report)
{
    const std::size_t runs = report.batches.size();
    if (runs < 2)
        return "";
    const std::string run = report.sharded ? "shard" : "batch";
    return " per " + run + " of " + countText(report.historiesPerBatch) + " histories (the mean of the " +
        std::to_string(runs) + " " + run + (report.sharded ? "s" : "es") + ")";
}

PreparedDose prepareDose(const Installation& setup, const DoseOptions& options)
{
    namespace spectrum = tolvan::spectrum;
    PreparedDose dose;
    DoseReport& report = dose.report;
    const spectrum::DataTables tables = loadSuppliedTables(setup.dataDirectory);
    JobInputs& inputs = dose.calculation;
    const double runs = options.batches > 1 ? options.batches : static_cast<double>(shardCount(options));
    inputs.histories = options.histories / runs;
    if (classicEngineDescribes(options)) {
        // The classic configuration: the spectrum window's spectrum, 15 columns with the air
        // path fixed at 60 cm, and HIST.dat's count, for either engine.
        dose.spectrum = std::make_unique<spectrum::SpectrumState>();
        try {
            spectrum::ComputeSpectrum(*dose.spectrum, tables, options.target,
                                      spectrum::ReadExposureConditions(options.exposure));
        } catch (const spectrum::SpectrumError& error) {
            // The tables were read above: what fails here is the exposure the options give.
            throw UsageError(std::string("the exposure given cannot be computed: ") + error.what());
        }
        report.halfValueLayerMm = spectrum::ComputeHalfValueLayer(*dose.spectrum, tables);
        // The engine runs the count as HIST.dat carries it, to four significant digits.
        report.historiesPerBatch = tolvan::format::NumericValue(frontend::HistoryFileText(inputs.histories));
        if (!options.subTolvan6) {
            inputs.tolvanEngineJob = std::make_shared<tolvan::job::Job>(
                doseJob(options, classicSpectrumColumns(*dose.spectrum), classicHistoryCount(inputs.histories)));
            inputs.classicConfiguration = true;
            report.classicConfiguration = true;
            return dose;
        }
        const auto phantom =
            frontend::CheckPhantomEntries(options.phantom.thicknessMm, options.phantom.glandularPercent);
        report.glandularTissue =
            loadGlandularTissueRatios(setup.dataDirectory, *dose.spectrum, phantom.GlandIndex, phantom.ThicknessCm);
        inputs.target = options.target;
        inputs.exposure = options.exposure;
        inputs.spectrum = dose.spectrum.get();
        inputs.glandIndex = phantom.GlandIndex;
        inputs.thicknessCm = phantom.ThicknessCm;
    } else {
        spectrum::GeometrySpectrum fluence;
        try {
            DoseBeamSpectrum beam =
                computeDoseBeam(tables, options, beamGeometryOf(options), angleColumnsReaching(options));
            fluence = std::move(beam.spectrum);
            report.halfValueLayerMatch = beam.match;
        } catch (const spectrum::SpectrumError& error) {
            throw UsageError(std::string("the exposure given cannot be computed: ") + error.what());
        }
        report.halfValueLayerMm = spectrum::ComputeHalfValueLayer(fluence, tables);
        inputs.tolvanEngineJob =
            std::make_shared<tolvan::job::Job>(doseJob(options, storedColumns(fluence), inputs.histories));
        report.historiesPerBatch = inputs.tolvanEngineJob->histories;
    }
    return dose;
}

void addShardResults(DoseReport& report, const std::vector<ShardResult>& shards)
{
    report.sharded = true;
    for (const ShardResult& shard : shards) {
        report.batches.push_back(shard.result);
        if (shard.tolvanEngineResult)
            report.tolvanEngineResults.push_back(*shard.tolvanEngineResult);
        for (const auto& [key, sums] : shard.sums)
            report.sums[key].push_back(sums);
    }
}

DoseReport runDose(const Installation& setup, const DoseOptions& options)
{
    PreparedDose dose = prepareDose(setup, options);
    DoseReport& report = dose.report;
    const JobInputs& inputs = dose.calculation;
    checkEngineRuns(setup, inputs);
    const char* const engine = inputs.tolvanEngineJob ? "tolvan-engine" : "sub_Tolvan_6";
    std::unique_ptr<tolvan::exchange::GeneratorStateLock> lock;
    StateSource source;
    if (options.seed) {
        // A state of its own from the seed alone: no state file is read or written.
        source.text = seededState(*options.seed, seededDoseName);
    } else {
        // One sequence per run: the state is locked before it is read, until the state that
        // follows is in place.
        HeldState held = holdStartingState(options.rngState, setup.dataDirectory, !options.noWait);
        lock = std::move(held.lock);
        source = std::move(held.source);
        if (!source.note.empty())
            std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(source.note) << "\n";
    }
    const auto writeBack = [&](const std::string& state) {
        if (!options.seed)
            writeBackState(source.writeBackTo, state);
    };

    const std::size_t shards = shardCount(options);
    if (shards > 1) {
        std::vector<JobInputs> runs;
        for (std::size_t k = 0; k < shards; ++k) {
            if (options.seed) {
                runs.push_back(inputs);
                runs.back().generatorState = seededShardState(*options.seed, seededDoseName, std::to_string(k));
            } else {
                runs.push_back(shardInput(inputs, source.readFrom, k, shards));
            }
        }
        // The next calculation starts from a state of its own, written and unlocked before
        // the shards run: it need not wait for them, and it never repeats one of them.
        if (!options.seed)
            writeBack(shardState(source.readFrom, nextStateTag));
        lock.reset();
        std::vector<ShardResult> results;
        for (const JobOutcome& outcome : runShards(setup, runs, options.jobs, engine)) {
            results.push_back(shardResultOf(outcome, report.historiesPerBatch));
        }
        addShardResults(report, results);
        if (inputs.tolvanEngineJob)
            mergeTolvanEngineShards(report, setup.dataDirectory, *inputs.tolvanEngineJob);
        return std::move(report);
    }

    JobInputs run = inputs;
    ProgressLine progress(setup.quiet);
    for (int batch = 1; batch <= options.batches; ++batch) {
        run.generatorState = source.text;
        const auto start = std::chrono::steady_clock::now();
        const std::string label =
            options.batches > 1 ? "batch " + std::to_string(batch) + "/" + std::to_string(options.batches) + ": " : "";
        const auto show = [&](double fraction, bool now) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            progress.show(
                std::string(engine) + " " + label + std::to_string(static_cast<int>(fraction * 100)) + " % done, " +
                    rateText(seconds > 0 ? fraction * report.historiesPerBatch / seconds : 0.0) + " histories/s",
                now);
        };
        const JobOutcome outcome = runJob(setup, run, [&](double fraction) { show(fraction, false); });
        show(1.0, true);
        // Like the system's own runs, the next run continues the sequence of this one.
        source.text = outcome.generatorState;
        writeBack(source.text);
        report.batches.push_back(outcome.result);
        if (outcome.tolvanEngineResult)
            report.tolvanEngineResults.push_back(*outcome.tolvanEngineResult);
    }
    progress.end();
    return std::move(report);
}

std::string runDoseCalculation(const Installation& setup, const DoseOptions& options)
{
    if (options.scene.requested()) {
        const SceneDoseReport report = runSceneDose(setup, options);
        return options.json ? sceneDoseReportJson(report) : sceneDoseReportText(report);
    }
    const DoseReport report = runDose(setup, options);
    return options.json ? doseReportJson(options, report) : doseReportText(options, report);
}

std::string doseReportText(const DoseOptions& options, const DoseReport& report)
{
    const std::size_t batches = report.batches.size();
    std::string text = exposureText(options);
    text += beamText(options, report.halfValueLayerMatch);
    text += "Phantom: " + options.phantom.thicknessMm + " mm, " + options.phantom.glandularPercent + " % glandular\n";
    text += geometryText(options, report);
    const std::string runs = report.sharded ? " shards" : " batches";
    const double histories = report.historiesPerBatch * static_cast<double>(batches);
    text += "Histories: " + countText(histories);
    if (batches > 1)
        text += " in " + std::to_string(batches) + runs + " of " + countText(report.historiesPerBatch);
    // Not for a partial merge, whose count is short by the shards left out.
    const std::size_t planned = report.sharded ? shardCount(options) : static_cast<std::size_t>(options.batches);
    if (histories != options.histories && batches == planned) {
        text += " (" + countText(options.histories) + " asked: every run takes a whole number" +
            (classicEngineDescribes(options) ? ", HIST.dat four significant digits" : "") + ")";
    }
    text += "\n";
    text += "HVL = " + (report.halfValueLayerMm ? FormatNumber(*report.halfValueLayerMm, "0.000") : "(no value)") +
        " mm Al\n";
    text +=
        "Simulated air kerma (60 cm from the focal spot): " + FormatNumber(merged(report, airKerma).mean, "0.000E+00") +
        " mGy" + perRunText(report) + "\n";
    const std::string value = report.mergedTolvanEngineResult ? "the shards merged by their sums" : "mean";
    text +=
        "Per 1 mGy of air kerma" + (batches > 1 ? " (" + value + " +- standard error of the" + runs + ")" : "") + ":\n";
    text += "  maximum surface dose    " + withError(merged(report, surfaceDose), "0.0000", batches) + " mGy\n";
    text += "  maximum glandular dose  " + withError(merged(report, maxGlandularDose), "0.0000", batches) + " mGy\n";
    text +=
        "  average glandular dose  " + withError(merged(report, averageGlandularDose), "0.0000", batches) + " mGy\n";
    if (report.tolvanEngineResults.empty()) {
        text += glandularTissueText(report.glandularTissue, merged(report, maxGlandularDose),
                                    merged(report, averageGlandularDose), batches);
    } else {
        text += tolvanEngineGlandularTissueText(report);
    }
    text += incidentAirKermaText(report);
    if (options.pdd) {
        text += "\nDepth dose, % of the maximum surface dose (primary, scatter, total):\n";
        text += "     ";
        for (const char* region : {"chest-wall side", "central", "nipple side"}) {
            text += ' ';
            text += centred(region, 21);
        }
        text += "\nlayer";
        for (int region = 1; region <= frontend::RegionCount; ++region) {
            text += ' ';
            text += rightAligned("prim.", 7) + rightAligned("scat.", 7) + rightAligned("total", 7);
        }
        text += "\n";
        for (int layer = 1; layer <= depthDoseLayers(options, report); ++layer) {
            char number[16];
            std::snprintf(number, sizeof number, "%5d", layer);
            text += number;
            for (int region = 1; region <= frontend::RegionCount; ++region) {
                text += " ";
                for (int component : {1, 2, 0}) {
                    text += rightAligned(FormatNumber(100 * meanDepthDose(report, region, component, layer), "0.0"), 7);
                }
            }
            text += "\n";
        }
    }
    return text;
}

std::string doseReportJson(const DoseOptions& options, const DoseReport& report)
{
    const auto number = [](const std::string& text) { return tolvan::format::NumericValue(text); };
    Json conditions = beamConditionsJson(options);
    conditions["thickness_mm"] = number(options.phantom.thicknessMm);
    conditions["glandular_percent"] = number(options.phantom.glandularPercent);
    addBeamJson(conditions, options);

    const std::size_t batches = report.batches.size();
    const double histories = report.historiesPerBatch * static_cast<double>(batches);
    Json json;
    json["conditions"] = conditions;
    json["geometry"] = geometryJson(options, report);
    json["histories"] = histories;
    json["batches"] = report.sharded ? 1.0 : static_cast<double>(batches);
    json["shards"] = report.sharded ? static_cast<double>(batches) : 1.0;
    json["histories_per_batch"] = report.sharded ? histories : report.historiesPerBatch;
    if (report.sharded)
        json["histories_per_shard"] = report.historiesPerBatch;
    json["hvl_mm_al"] = report.halfValueLayerMm.value_or(std::nan(""));
    addHalfValueLayerMatchJson(json, report.halfValueLayerMatch);
    const FigureField figures[] = {airKerma, surfaceDose, maxGlandularDose, averageGlandularDose};
    for (const auto& figure : figures) {
        const MeanAndError value = merged(report, figure);
        json[figure.key] = value.mean;
        if (batches > 1)
            json[std::string(figure.key) + "_stderr"] = value.standardError;
    }
    if (report.tolvanEngineResults.empty()) {
        addGlandularTissueJson(json, report.glandularTissue, merged(report, maxGlandularDose),
                               merged(report, averageGlandularDose), batches);
    } else {
        addTolvanEngineGlandularTissueJson(json, report);
    }
    addIncidentAirKermaJson(json, report);
    if (batches > 1) {
        Json values;
        for (const auto& figure : figures)
            values[figure.key] = batchValues(report, figure.field);
        if (report.tolvanEngineResults.empty()) {
            // sub_Tolvan_6's glandular-tissue doses are its doses times the spectrum's ratios.
            const auto scaled = [&](const FigureField& figure, double ratio) {
                std::vector<double> runs = batchValues(report, figure.field);
                for (double& value : runs)
                    value *= ratio;
                return runs;
            };
            values["glandular_tissue_max_dose"] = scaled(maxGlandularDose, report.glandularTissue.maxDose);
            values["glandular_tissue_average_dose"] = scaled(averageGlandularDose, report.glandularTissue.averageDose);
            values["per_incident_air_kerma"] = nullptr;  // as above
        } else {
            addTolvanEngineRunValues(values, report);
        }
        json[report.sharded ? "shard_values" : "batch_values"] = values;
    }
    if (options.pdd) {
        std::vector<std::vector<double>> rows;
        for (int layer = 1; layer <= depthDoseLayers(options, report); ++layer) {
            std::vector<double> row{static_cast<double>(layer)};
            for (int region = 1; region <= frontend::RegionCount; ++region) {
                for (int component : {1, 2, 0})
                    row.push_back(meanDepthDose(report, region, component, layer));
            }
            rows.push_back(row);
        }
        Json pdd;
        pdd["unit"] = "fraction of the maximum surface dose";
        pdd["columns"] =
            "layer, then for the chest-wall side, central and nipple side regions: primary, scatter, total";
        pdd["rows"] = rows;
        json["depth_dose"] = pdd;
    }
    return tolvan::json::text(json) + "\n";
}

}  // namespace tolvan::dose
