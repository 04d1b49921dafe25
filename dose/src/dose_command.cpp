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

namespace batch {
namespace {

using tolvan::json::Json;

using tolvan::format::FormatNumber;

std::vector<double> BatchValues(const DoseReport& report, double frontend::EngineResult::*field)
{
    std::vector<double> values;
    for (const auto& result : report.Batches)
        values.push_back(result.*field);
    return values;
}

struct FigureField {
    const char* Key;
    double frontend::EngineResult::*Field;
};

constexpr FigureField AirKerma{"simulated_air_kerma_mGy", &frontend::EngineResult::AirKerma};
constexpr FigureField SurfaceDose{"max_surface_dose", &frontend::EngineResult::ReferenceDose};
constexpr FigureField MaxGlandularDose{"max_glandular_dose", &frontend::EngineResult::MaxGlandularDose};
constexpr FigureField AverageGlandularDose{"average_glandular_dose", &frontend::EngineResult::AverageGlandularDose};

// A figure over the runs: the ratio of the sums where every run gives its sums, else the
// mean of the runs' figures.
MeanAndError Merged(const DoseReport& report, const FigureField& figure)
{
    // The air kerma of the simulated photons stays a run's, as for batches: the mean.
    if (report.MergedTolvanEngineResult && figure.Field != AirKerma.Field) {
        MeanAndError merged = BatchMean(BatchValues(report, figure.Field));
        merged.Mean = ClassicFiguresOf(*report.MergedTolvanEngineResult).*figure.Field;
        return merged;
    }
    const auto sums = report.Sums.find(figure.Key);
    if (sums != report.Sums.end() && sums->second.size() == report.Batches.size())
        return RatioOfSums(sums->second);
    return BatchMean(BatchValues(report, figure.Field));
}

std::string RightAligned(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : " " + text;
}

std::string Centred(const std::string& text, std::size_t width)
{
    const std::size_t left = text.size() < width ? (width - text.size()) / 2 : 0;
    return std::string(left, ' ') + text +
        std::string(width > left + text.size() ? width - left - text.size() : 0, ' ');
}

// A count of histories as run: "1.000E+08" where four digits hold it, else every digit
// ("10003000"), so that a count HIST.dat or the shards changed shows as it is.
std::string CountText(double count)
{
    const std::string text = FormatNumber(count, "0.000E+00");
    if (tolvan::format::NumericValue(text) == count)
        return text;
    char whole[32];
    std::snprintf(whole, sizeof whole, "%.0f", count);
    return whole;
}

std::string WithError(const MeanAndError& figure, const char* pattern, std::size_t batches)
{
    std::string text = FormatNumber(figure.Mean, pattern);
    if (batches > 1)
        text += " +- " + FormatNumber(figure.StandardError, pattern);
    return text;
}

}  // namespace

std::string PerRunText(const DoseReport& report)
{
    const std::size_t runs = report.Batches.size();
    if (runs < 2)
        return "";
    const std::string run = report.Sharded ? "shard" : "batch";
    return " per " + run + " of " + CountText(report.HistoriesPerBatch) + " histories (the mean of the " +
        std::to_string(runs) + " " + run + (report.Sharded ? "s" : "es") + ")";
}

PreparedDose PrepareDose(const Installation& setup, const DoseOptions& options)
{
    namespace spectrum = tolvan::spectrum;
    PreparedDose dose;
    DoseReport& report = dose.Report;
    const spectrum::DataTables tables = LoadSuppliedTables(setup.DataDirectory);
    JobInputs& inputs = dose.Calculation;
    const double runs = options.Batches > 1 ? options.Batches : static_cast<double>(ShardCount(options));
    inputs.Histories = options.Histories / runs;
    if (ClassicEngineDescribes(options)) {
        // The classic configuration: the spectrum window's spectrum, 15 columns with the air
        // path fixed at 60 cm, and HIST.dat's count, for either engine.
        dose.Spectrum = std::make_unique<spectrum::SpectrumState>();
        try {
            spectrum::ComputeSpectrum(*dose.Spectrum, tables, options.Target,
                                      spectrum::ReadExposureConditions(options.Exposure));
        } catch (const spectrum::SpectrumError& error) {
            // The tables were read above: what fails here is the exposure the options give.
            throw UsageError(std::string("the exposure given cannot be computed: ") + error.what());
        }
        report.HalfValueLayerMm = spectrum::ComputeHalfValueLayer(*dose.Spectrum, tables);
        // The engine runs the count as HIST.dat carries it, to four significant digits.
        report.HistoriesPerBatch = tolvan::format::NumericValue(frontend::HistoryFileText(inputs.Histories));
        if (!options.SubTolvan6) {
            inputs.TolvanEngineJob = std::make_shared<tolvan::job::Job>(
                DoseJob(options, ClassicSpectrumColumns(*dose.Spectrum), ClassicHistoryCount(inputs.Histories)));
            inputs.ClassicConfiguration = true;
            report.ClassicConfiguration = true;
            return dose;
        }
        const auto phantom =
            frontend::CheckPhantomEntries(options.Phantom.ThicknessMm, options.Phantom.GlandularPercent);
        report.GlandularTissue =
            LoadGlandularTissueRatios(setup.DataDirectory, *dose.Spectrum, phantom.GlandIndex, phantom.ThicknessCm);
        inputs.Target = options.Target;
        inputs.Exposure = options.Exposure;
        inputs.Spectrum = dose.Spectrum.get();
        inputs.GlandIndex = phantom.GlandIndex;
        inputs.ThicknessCm = phantom.ThicknessCm;
    } else {
        spectrum::GeometrySpectrum fluence;
        try {
            DoseBeamSpectrum beam =
                ComputeDoseBeam(tables, options, BeamGeometryOf(options), AngleColumnsReaching(options));
            fluence = std::move(beam.Spectrum);
            report.HalfValueLayerMatch = beam.Match;
        } catch (const spectrum::SpectrumError& error) {
            throw UsageError(std::string("the exposure given cannot be computed: ") + error.what());
        }
        report.HalfValueLayerMm = spectrum::ComputeHalfValueLayer(fluence, tables);
        inputs.TolvanEngineJob =
            std::make_shared<tolvan::job::Job>(DoseJob(options, StoredColumns(fluence), inputs.Histories));
        report.HistoriesPerBatch = inputs.TolvanEngineJob->histories;
    }
    return dose;
}

void AddShardResults(DoseReport& report, const std::vector<ShardResult>& shards)
{
    report.Sharded = true;
    for (const ShardResult& shard : shards) {
        report.Batches.push_back(shard.Result);
        if (shard.TolvanEngineResult)
            report.TolvanEngineResults.push_back(*shard.TolvanEngineResult);
        for (const auto& [key, sums] : shard.Sums)
            report.Sums[key].push_back(sums);
    }
}

DoseReport RunDose(const Installation& setup, const DoseOptions& options)
{
    PreparedDose dose = PrepareDose(setup, options);
    DoseReport& report = dose.Report;
    const JobInputs& inputs = dose.Calculation;
    CheckEngineRuns(setup, inputs);
    const char* const engine = inputs.TolvanEngineJob ? "tolvan-engine" : "sub_Tolvan_6";
    std::unique_ptr<tolvan::exchange::GeneratorStateLock> lock;
    StateSource source;
    if (options.Seed) {
        // A state of its own from the seed alone: no state file is read or written.
        source.Text = SeededState(*options.Seed, SeededDoseName);
    } else {
        // One sequence per run: the state is locked before it is read, until the state that
        // follows is in place. A state that cannot be written back fails now, not after the
        // whole simulation.
        const std::filesystem::path stateFile = StateFileFor(options.RngState);
        tolvan::exchange::checkWholeFileWritable(stateFile);
        lock = LockGeneratorState(stateFile, !options.NoWait);
        source = StartingState(options.RngState, setup.DataDirectory);
        if (!source.Note.empty())
            std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(source.Note) << "\n";
    }
    const auto writeBack = [&](const std::string& state) {
        if (!options.Seed)
            WriteBackState(source.WriteBackTo, state);
    };

    const std::size_t shards = ShardCount(options);
    if (shards > 1) {
        std::vector<JobInputs> runs;
        for (std::size_t k = 0; k < shards; ++k) {
            if (options.Seed) {
                runs.push_back(inputs);
                runs.back().GeneratorState = SeededShardState(*options.Seed, SeededDoseName, std::to_string(k));
            } else {
                runs.push_back(ShardInput(inputs, source.ReadFrom, k, shards));
            }
        }
        // The next calculation starts from a state of its own, written and unlocked before
        // the shards run: it need not wait for them, and it never repeats one of them.
        if (!options.Seed)
            writeBack(ShardState(source.ReadFrom, NextStateTag));
        lock.reset();
        std::vector<ShardResult> results;
        for (const JobOutcome& outcome : RunShards(setup, runs, options.Jobs, engine)) {
            results.push_back(ShardResultOf(outcome, report.HistoriesPerBatch));
        }
        AddShardResults(report, results);
        if (inputs.TolvanEngineJob)
            MergeTolvanEngineShards(report, setup.DataDirectory, *inputs.TolvanEngineJob);
        return std::move(report);
    }

    JobInputs run = inputs;
    ProgressLine progress(setup.Quiet);
    for (int batch = 1; batch <= options.Batches; ++batch) {
        run.GeneratorState = source.Text;
        const auto start = std::chrono::steady_clock::now();
        const std::string label =
            options.Batches > 1 ? "batch " + std::to_string(batch) + "/" + std::to_string(options.Batches) + ": " : "";
        const auto show = [&](double fraction, bool now) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            progress.Show(
                std::string(engine) + " " + label + std::to_string(static_cast<int>(fraction * 100)) + " % done, " +
                    RateText(seconds > 0 ? fraction * report.HistoriesPerBatch / seconds : 0.0) + " histories/s",
                now);
        };
        const JobOutcome outcome = RunJob(setup, run, [&](double fraction) { show(fraction, false); });
        show(1.0, true);
        // Like the system's own runs, the next run continues the sequence of this one.
        source.Text = outcome.GeneratorState;
        writeBack(source.Text);
        report.Batches.push_back(outcome.Result);
        if (outcome.TolvanEngineResult)
            report.TolvanEngineResults.push_back(*outcome.TolvanEngineResult);
    }
    progress.End();
    return std::move(report);
}

std::string RunDoseCalculation(const Installation& setup, const DoseOptions& options)
{
    if (options.Scene.Requested()) {
        const SceneDoseReport report = RunSceneDose(setup, options);
        return options.Json ? SceneDoseReportJson(report) : SceneDoseReportText(report);
    }
    const DoseReport report = RunDose(setup, options);
    return options.Json ? DoseReportJson(options, report) : DoseReportText(options, report);
}

std::string DoseReportText(const DoseOptions& options, const DoseReport& report)
{
    const std::size_t batches = report.Batches.size();
    std::string text = ExposureText(options);
    text += BeamText(options, report.HalfValueLayerMatch);
    text += "Phantom: " + options.Phantom.ThicknessMm + " mm, " + options.Phantom.GlandularPercent + " % glandular\n";
    text += GeometryText(options, report);
    const std::string runs = report.Sharded ? " shards" : " batches";
    const double histories = report.HistoriesPerBatch * static_cast<double>(batches);
    text += "Histories: " + CountText(histories);
    if (batches > 1)
        text += " in " + std::to_string(batches) + runs + " of " + CountText(report.HistoriesPerBatch);
    // Not for a partial merge, whose count is short by the shards left out.
    const std::size_t planned = report.Sharded ? ShardCount(options) : static_cast<std::size_t>(options.Batches);
    if (histories != options.Histories && batches == planned) {
        text += " (" + CountText(options.Histories) + " asked: every run takes a whole number" +
            (ClassicEngineDescribes(options) ? ", HIST.dat four significant digits" : "") + ")";
    }
    text += "\n";
    text += "HVL = " + (report.HalfValueLayerMm ? FormatNumber(*report.HalfValueLayerMm, "0.000") : "(no value)") +
        " mm Al\n";
    text +=
        "Simulated air kerma (60 cm from the focal spot): " + FormatNumber(Merged(report, AirKerma).Mean, "0.000E+00") +
        " mGy" + PerRunText(report) + "\n";
    const std::string value = report.MergedTolvanEngineResult ? "the shards merged by their sums" : "mean";
    text +=
        "Per 1 mGy of air kerma" + (batches > 1 ? " (" + value + " +- standard error of the" + runs + ")" : "") + ":\n";
    text += "  maximum surface dose    " + WithError(Merged(report, SurfaceDose), "0.0000", batches) + " mGy\n";
    text += "  maximum glandular dose  " + WithError(Merged(report, MaxGlandularDose), "0.0000", batches) + " mGy\n";
    text +=
        "  average glandular dose  " + WithError(Merged(report, AverageGlandularDose), "0.0000", batches) + " mGy\n";
    if (report.TolvanEngineResults.empty()) {
        text += GlandularTissueText(report.GlandularTissue, Merged(report, MaxGlandularDose),
                                    Merged(report, AverageGlandularDose), batches);
    } else {
        text += TolvanEngineGlandularTissueText(report);
    }
    text += IncidentAirKermaText(report);
    if (options.Pdd) {
        text += "\nDepth dose, % of the maximum surface dose (primary, scatter, total):\n";
        text += "     ";
        for (const char* region : {"chest-wall side", "central", "nipple side"}) {
            text += ' ';
            text += Centred(region, 21);
        }
        text += "\nlayer";
        for (int region = 1; region <= frontend::RegionCount; ++region) {
            text += ' ';
            text += RightAligned("prim.", 7) + RightAligned("scat.", 7) + RightAligned("total", 7);
        }
        text += "\n";
        for (int layer = 1; layer <= DepthDoseLayers(options, report); ++layer) {
            char number[16];
            std::snprintf(number, sizeof number, "%5d", layer);
            text += number;
            for (int region = 1; region <= frontend::RegionCount; ++region) {
                text += " ";
                for (int component : {1, 2, 0}) {
                    text += RightAligned(FormatNumber(100 * MeanDepthDose(report, region, component, layer), "0.0"), 7);
                }
            }
            text += "\n";
        }
    }
    return text;
}

std::string DoseReportJson(const DoseOptions& options, const DoseReport& report)
{
    const auto number = [](const std::string& text) { return tolvan::format::NumericValue(text); };
    Json conditions = BeamConditionsJson(options);
    conditions["thickness_mm"] = number(options.Phantom.ThicknessMm);
    conditions["glandular_percent"] = number(options.Phantom.GlandularPercent);
    AddBeamJson(conditions, options);

    const std::size_t batches = report.Batches.size();
    const double histories = report.HistoriesPerBatch * static_cast<double>(batches);
    Json json;
    json["conditions"] = conditions;
    json["geometry"] = GeometryJson(options, report);
    json["histories"] = histories;
    json["batches"] = report.Sharded ? 1.0 : static_cast<double>(batches);
    json["shards"] = report.Sharded ? static_cast<double>(batches) : 1.0;
    json["histories_per_batch"] = report.Sharded ? histories : report.HistoriesPerBatch;
    if (report.Sharded)
        json["histories_per_shard"] = report.HistoriesPerBatch;
    json["hvl_mm_al"] = report.HalfValueLayerMm.value_or(std::nan(""));
    AddHalfValueLayerMatchJson(json, report.HalfValueLayerMatch);
    const FigureField figures[] = {AirKerma, SurfaceDose, MaxGlandularDose, AverageGlandularDose};
    for (const auto& figure : figures) {
        const MeanAndError value = Merged(report, figure);
        json[figure.Key] = value.Mean;
        if (batches > 1)
            json[std::string(figure.Key) + "_stderr"] = value.StandardError;
    }
    if (report.TolvanEngineResults.empty()) {
        AddGlandularTissueJson(json, report.GlandularTissue, Merged(report, MaxGlandularDose),
                               Merged(report, AverageGlandularDose), batches);
    } else {
        AddTolvanEngineGlandularTissueJson(json, report);
    }
    AddIncidentAirKermaJson(json, report);
    if (batches > 1) {
        Json values;
        for (const auto& figure : figures)
            values[figure.Key] = BatchValues(report, figure.Field);
        if (report.TolvanEngineResults.empty()) {
            // sub_Tolvan_6's glandular-tissue doses are its doses times the spectrum's ratios.
            const auto scaled = [&](const FigureField& figure, double ratio) {
                std::vector<double> runs = BatchValues(report, figure.Field);
                for (double& value : runs)
                    value *= ratio;
                return runs;
            };
            values["glandular_tissue_max_dose"] = scaled(MaxGlandularDose, report.GlandularTissue.MaxDose);
            values["glandular_tissue_average_dose"] = scaled(AverageGlandularDose, report.GlandularTissue.AverageDose);
            values["per_incident_air_kerma"] = nullptr;  // as above
        } else {
            AddTolvanEngineRunValues(values, report);
        }
        json[report.Sharded ? "shard_values" : "batch_values"] = values;
    }
    if (options.Pdd) {
        std::vector<std::vector<double>> rows;
        for (int layer = 1; layer <= DepthDoseLayers(options, report); ++layer) {
            std::vector<double> row{static_cast<double>(layer)};
            for (int region = 1; region <= frontend::RegionCount; ++region) {
                for (int component : {1, 2, 0})
                    row.push_back(MeanDepthDose(report, region, component, layer));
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

}  // namespace batch
