/*
 * Turns the files of a finished run into one record and into the text lines that the window
 * prints. ReadRunDescription reads the three input files and passes their values to
 * BuildSettingsLines; EvaluatedRecord then joins that description with the engine's doses.
 * SettingsBoxLines works apart from these two and needs just a date and a set of slots. The
 * functions share no state, so the caller carries the description from one step to the next.
 */
#include "frontend/model/evaluation.h"

#include "tolvan/exchange/history_file.h"
#include "tolvan/exchange/phantom_file.h"

#include "tolvan/format/number_pattern.hpp"

namespace frontend {

SettingsLineSlots BuildSettingsLines(const ExposureConditions& c, double phantomThickness, double glandularPercent,
                                     double historyCount)
{
    using tolvan::format::FormatNumber;
    // The filters are held in cm and shown in mm.
    SettingsLineSlots lines;
    lines[0] = c.IsMolybdenumTarget() ? "ターゲット：モリブデン" : "ターゲット：タングステン";
    lines[1] = "ターゲット角度 = " + FormatNumber(c.TargetAngle, "#0.0") + "[度]";
    lines[2] = "管球傾斜角度   = " + FormatNumber(c.TiltAngle, "#0.0") + "[度]";
    lines[3] = "管電圧 = " + FormatNumber(c.TubeVoltage, "00.0") + " [kV]";
    // 0.08 cm of beryllium becomes 0.8 and shows as 0.800. Slot 4 is passed over and stays empty,
    // as do the slots after 12.
    lines[5] = "固有フィルタ (Be) = " + FormatNumber(c.BerylliumCm * 10, "0.000") + " [mm]";
    lines[6] = "固有フィルタ (Al) = " + FormatNumber(c.AluminiumCm * 10, "0.000") + " [mm]";
    lines[7] = "付加フィルタ (Mo) = " + FormatNumber(c.MolybdenumCm * 10, "0.000") + " [mm]";
    lines[8] = "付加フィルタ (Rh) = " + FormatNumber(c.RhodiumCm * 10, "0.000") + " [mm]";
    lines[9] = "被射体厚 = " + FormatNumber(phantomThickness, "0.0") + " [cm]";
    lines[10] = "乳腺割合 = " + FormatNumber(glandularPercent, "#00") + " [%]";
    lines[11] = "空気カーマ(60cm) = 1.0 [mGy]";
    lines[12] = "ヒストリー数 = " + FormatNumber(historyCount, "0.00E+00");
    return lines;
}

RunDescription ReadRunDescription(const std::filesystem::path& workingDirectory)
{
    const ExposureConditions conditions = ReadConditionsFile(workingDirectory);
    const PhantomSettings phantom = ReadPhantomFile(workingDirectory);
    const double historyCount = ReadHistoryFile(workingDirectory);
    RunDescription run;
    run.PhantomThickness = phantom.ThicknessCm;
    // A glandularity index of 5 gives 50 percent. Both values must be set before the next line,
    // which takes them from `run`.
    run.GlandularPercent = 10 * phantom.GlandIndex;
    run.SettingsLines = BuildSettingsLines(conditions, run.PhantomThickness, run.GlandularPercent, historyCount);
    return run;
}

ResultRecord EvaluatedRecord(const RunDescription& run, const EngineResult& engine, double referenceAirKerma)
{
    ResultRecord record;
    record.SettingsLines = run.SettingsLines;
    record.PhantomThickness = run.PhantomThickness;
    record.ReferenceAirKerma = referenceAirKerma;
    record.ReferenceDose = engine.ReferenceDose;
    record.MaxGlandularDose = engine.MaxGlandularDose;
    record.AverageGlandularDose = engine.AverageGlandularDose;
    record.MeanPddRatio = engine.ReferenceDose != 0.0 ? engine.AverageGlandularDose / engine.ReferenceDose : 0.0;
    // Regions and bins count from 1 but components from 0; component 0 is the total that the
    // graph's read-out averages.
    for (int region = 1; region <= DepthDoseRegions; ++region)
        for (int component = 0; component < DepthDoseComponents; ++component)
            for (int bin = 1; bin <= DepthDoseBins; ++bin)
                record.Pdd(region, component, bin) = engine.DepthDose(region, component, bin);
    return record;
}

std::array<std::string, 13> SettingsBoxLines(const std::string& dateText, const SettingsLineSlots& lines)
{
    std::array<std::string, 13> box;
    box[0] = "  " + dateText;
    // The date takes box[0], so the twelve used slots land in box[1] to box[12]. Slot 4 is unused,
    // so slot 5 follows slot 3 directly, in box[5].
    for (std::size_t i = 0; i < UsedSettingsSlots.size(); ++i)
        box[i + 1] = "  " + lines[UsedSettingsSlots[i]];
    return box;
}

}  // namespace frontend
