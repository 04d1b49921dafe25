#include "dose_command.h"

#include "general_calculation.h"
#include "general_report.h"
#include "generator_state.h"
#include "glandular_tissue_dose.h"
#include "job_runner.h"
#include "json_object.h"
#include "progress_line.h"

#include "tolvan/exchange/history_file.h"
#include "tolvan/exchange/phantom_file.h"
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
#include <functional>
#include <iostream>

namespace batch {
namespace {

using tolvan::format::FormatNumber;

std::string Rate(double perSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", perSecond);
    return text;
}

// Mean and standard error of one figure over the batches.
MeanAndError Figure(const DoseReport& report, const std::function<double(const frontend::EngineResult&)>& of) {
    std::vector<double> values;
    for (const auto& result : report.Batches) values.push_back(of(result));
    return BatchMean(values);
}

std::vector<double> Values(const DoseReport& report, double frontend::EngineResult::*field) {
    std::vector<double> values;
    for (const auto& result : report.Batches) values.push_back(result.*field);
    return values;
}

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : " " + text;
}

std::string Centred(const std::string& text, std::size_t width) {
    const std::size_t left = text.size() < width ? (width - text.size()) / 2 : 0;
    return std::string(left, ' ') + text + std::string(width > left + text.size() ? width - left - text.size() : 0, ' ');
}

std::string WithError(const MeanAndError& figure, const char* pattern, std::size_t batches) {
    std::string text = FormatNumber(figure.Mean, pattern);
    if (batches > 1) text += " +- " + FormatNumber(figure.StandardError, pattern);
    return text;
}

}  // namespace

DoseReport RunDose(const Installation& setup, const DoseOptions& options) {
    namespace spectrum = tolvan::spectrum;
    CatchInterrupts();
    DoseReport report;
    const spectrum::DataTables tables = spectrum::LoadDataTables(setup.DataDirectory);
    spectrum::SpectrumState state;
    JobInputs inputs;
    inputs.Histories = options.Histories / options.Batches;
    if (SeedEngineDescribes(options)) {
        try {
            spectrum::ComputeSpectrum(state, tables, options.Target, spectrum::ReadExposureConditions(options.Exposure));
        } catch (const spectrum::SpectrumError& error) {
            // The tables were read above: what fails here is the exposure the options give.
            throw UsageError(std::string("the exposure given cannot be computed: ") + error.what());
        }
        report.HalfValueLayerMm = spectrum::ComputeHalfValueLayer(state, tables);
        const auto phantom =
            frontend::CheckPhantomEntries(options.Phantom.ThicknessMm, options.Phantom.GlandularPercent);
        report.GlandularTissue =
            LoadGlandularTissueRatios(setup.DataDirectory, state, phantom.GlandIndex, phantom.ThicknessCm);
        inputs.Target = options.Target;
        inputs.Exposure = options.Exposure;
        inputs.Spectrum = &state;
        inputs.GlandIndex = phantom.GlandIndex;
        inputs.ThicknessCm = phantom.ThicknessCm;
        // The engine runs the count as HIST.dat carries it, to four significant digits.
        report.HistoriesPerBatch = tolvan::format::NumericValue(frontend::HistoryFileText(inputs.Histories));
    } else {
        spectrum::GeometrySpectrum fluence;
        try {
            fluence = GeneralSpectrum(tables, options);
        } catch (const spectrum::SpectrumError& error) {
            throw UsageError(std::string("the exposure given cannot be computed: ") + error.what());
        }
        report.HalfValueLayerMm = spectrum::ComputeHalfValueLayer(fluence, tables);
        inputs.General = std::make_shared<tolvan::generalised::Job>(GeneralJob(options, fluence, inputs.Histories));
        report.HistoriesPerBatch = inputs.General->histories;
    }
    // One sequence per run: the state is locked before it is read, until the last
    // batch's state is in place. A state that cannot be written back fails now, not
    // after the whole simulation.
    const std::filesystem::path stateFile = StateFile(options.RngState);
    tolvan::exchange::CheckWholeFileWritable(stateFile);
    const auto lock = LockGeneratorState(stateFile, !options.NoWait);
    StateSource source = StartingState(options.RngState, setup.DataDirectory);
    if (!source.Note.empty()) std::cerr << "tolvan-batch: " << source.Note << "\n";

    ProgressLine progress(setup.Quiet);
    for (int batch = 1; batch <= options.Batches; ++batch) {
        inputs.GeneratorState = source.Text;
        const auto start = std::chrono::steady_clock::now();
        const std::string label =
            options.Batches > 1 ? "batch " + std::to_string(batch) + "/" + std::to_string(options.Batches) + ": " : "";
        const auto show = [&](double fraction, bool now) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            progress.Show((inputs.General ? "tolvan-engine " : "sub_Tolvan_6 ") + label + std::to_string(static_cast<int>(fraction * 100)) + " % done, " +
                              Rate(seconds > 0 ? fraction * report.HistoriesPerBatch / seconds : 0.0) + " histories/s",
                          now);
        };
        const JobOutcome outcome = RunJob(setup, inputs, [&](double fraction) { show(fraction, false); });
        show(1.0, true);
        // Like the system's own runs, the next run continues the sequence of this one.
        source.Text = outcome.GeneratorState;
        WriteBackState(source.WriteBackTo, source.Text);
        report.Batches.push_back(outcome.Result);
        if (outcome.General) report.General.push_back(*outcome.General);
    }
    progress.End();
    return report;
}

std::string DoseReportText(const DoseOptions& options, const DoseReport& report) {
    const auto& e = options.Exposure;
    const bool tungsten = options.Target == tolvan::spectrum::TargetMaterial::Tungsten;
    const std::size_t batches = report.Batches.size();
    std::string text;
    text += std::string("Exposure: ") + (tungsten ? "W" : "Mo") + " target, " + e.tubeVoltage + " kV, target angle " +
            e.targetAngle + " deg, tube tilt " + e.tubeTiltAngle + " deg; Be " + e.beryllium + " mm, Al " +
            e.aluminium + " mm, Mo " + e.molybdenum + " mm, Rh " + e.rhodium + " mm; polycarbonate plate " +
            e.compressionPlate + " cm\n";
    text += "Phantom: " + options.Phantom.ThicknessMm + " mm, " + options.Phantom.GlandularPercent +
            " % glandular\n";
    text += GeometryText(options, report);
    text += "Histories: " + FormatNumber(report.HistoriesPerBatch * static_cast<double>(batches), "0.000E+00");
    if (batches > 1) {
        text += " in " + std::to_string(batches) + " batches of " + FormatNumber(report.HistoriesPerBatch, "0.000E+00");
    }
    text += "\n";
    text += "HVL = " + (report.HalfValueLayerMm ? FormatNumber(*report.HalfValueLayerMm, "0.000") : "(no value)") +
            " mm Al\n";
    text += "Simulated air kerma (60 cm from the focal spot): " +
            FormatNumber(Figure(report, [](const auto& r) { return r.AirKerma; }).Mean, "0.000E+00") + " mGy\n";
    text += "Per 1 mGy of air kerma" + std::string(batches > 1 ? " (mean +- standard error of the batches)" : "") + ":\n";
    text += "  maximum surface dose    " +
            WithError(Figure(report, [](const auto& r) { return r.ReferenceDose; }), "0.0000", batches) + " mGy\n";
    text += "  maximum glandular dose  " +
            WithError(Figure(report, [](const auto& r) { return r.MaxGlandularDose; }), "0.0000", batches) + " mGy\n";
    text += "  average glandular dose  " +
            WithError(Figure(report, [](const auto& r) { return r.AverageGlandularDose; }), "0.0000", batches) +
            " mGy\n";
    if (report.General.empty()) {
        text += GlandularTissueText(report.GlandularTissue,
                                    Figure(report, [](const auto& r) { return r.MaxGlandularDose; }),
                                    Figure(report, [](const auto& r) { return r.AverageGlandularDose; }), batches);
    } else {
        text += GeneralGlandularTissueText(report);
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

std::string DoseReportJson(const DoseOptions& options, const DoseReport& report) {
    const auto& e = options.Exposure;
    const auto number = [](const std::string& text) { return tolvan::format::NumericValue(text); };
    JsonObject conditions;
    conditions.Text("target", options.Target == tolvan::spectrum::TargetMaterial::Tungsten ? "w" : "mo")
        .Number("kv", number(e.tubeVoltage))
        .Number("target_angle_deg", number(e.targetAngle))
        .Number("tilt_deg", number(e.tubeTiltAngle))
        .Number("be_mm", number(e.beryllium))
        .Number("al_mm", number(e.aluminium))
        .Number("mo_mm", number(e.molybdenum))
        .Number("rh_mm", number(e.rhodium))
        .Number("plate_cm", number(e.compressionPlate))
        .Number("thickness_mm", number(options.Phantom.ThicknessMm))
        .Number("glandular_percent", number(options.Phantom.GlandularPercent));

    const std::size_t batches = report.Batches.size();
    JsonObject json;
    json.Object("conditions", conditions)
        .Object("geometry", GeometryJson(options, report))
        .Number("histories", report.HistoriesPerBatch * static_cast<double>(batches))
        .Number("batches", static_cast<double>(batches))
        .Number("histories_per_batch", report.HistoriesPerBatch)
        .Number("hvl_mm_al", report.HalfValueLayerMm.value_or(std::nan("")));
    const struct {
        const char* key;
        double frontend::EngineResult::*field;
    } figures[] = {{"simulated_air_kerma_mGy", &frontend::EngineResult::AirKerma},
                   {"max_surface_dose", &frontend::EngineResult::ReferenceDose},
                   {"max_glandular_dose", &frontend::EngineResult::MaxGlandularDose},
                   {"average_glandular_dose", &frontend::EngineResult::AverageGlandularDose}};
    for (const auto& figure : figures) {
        const MeanAndError value = BatchMean(Values(report, figure.field));
        json.Number(figure.key, value.Mean);
        if (batches > 1) json.Number(std::string(figure.key) + "_stderr", value.StandardError);
    }
    if (report.General.empty()) {
        AddGlandularTissueJson(json, report.GlandularTissue,
                               BatchMean(Values(report, &frontend::EngineResult::MaxGlandularDose)),
                               BatchMean(Values(report, &frontend::EngineResult::AverageGlandularDose)), batches);
    } else {
        AddGeneralGlandularTissueJson(json, report);
    }
    AddIncidentAirKermaJson(json, report);
    if (batches > 1) {
        JsonObject values;
        for (const auto& figure : figures) values.Numbers(figure.key, Values(report, figure.field));
        json.Object("batch_values", values);
    }
    if (options.Pdd) {
        std::vector<std::vector<double>> rows;
        for (int layer = 1; layer <= DepthDoseLayers(options, report); ++layer) {
            std::vector<double> row{static_cast<double>(layer)};
            for (int region = 1; region <= frontend::RegionCount; ++region) {
                for (int component : {1, 2, 0}) row.push_back(MeanDepthDose(report, region, component, layer));
            }
            rows.push_back(row);
        }
        JsonObject pdd;
        pdd.Text("unit", "fraction of the maximum surface dose")
            .Text("columns",
                  "layer, then for the chest-wall side, central and nipple side regions: primary, scatter, total")
            .Rows("rows", rows);
        json.Object("depth_dose", pdd);
    }
    return json.Str() + "\n";
}

}  // namespace batch
