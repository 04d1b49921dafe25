#pragma once
// The evaluation of a finished engine run: the description of the run (from the
// exposure conditions, Phantom.dat and HIST.dat) and the doses of F2B.dat, joined into
// a ResultRecord. The window reads the files in this order and lets its events run
// between the description and F2B.dat; nothing here touches a window.

#include <array>
#include <filesystem>
#include <string>

#include "frontend/model/calendar_date.h"
#include "tolvan/exchange/conditions_file.h"
#include "tolvan/exchange/result_file.h"
#include "tolvan/exchange/result_record.h"

namespace frontend {

using SettingsLineSlots = std::array<std::string, SettingsSlotCount>;

// What the first three files tell about a run.
struct RunDescription {
    SettingsLineSlots SettingsLines;  // slots 0 ... 3 and 5 ... 12
    double PhantomThickness = 0.0;    // cm
    double GlandularPercent = 0.0;    // 10 x the glandularity index
};

// The twelve description lines of a run, in their slots (UTF-8).
SettingsLineSlots BuildSettingsLines(const ExposureConditions& conditions, double phantomThickness,
                                     double glandularPercent, double historyCount);

// Reads AGD-temp.txt, Phantom.dat and HIST.dat of `workingDirectory`, each opened, read
// and closed before the next; throws tolvan::format::FileError naming the file at fault.
RunDescription ReadRunDescription(const std::filesystem::path& workingDirectory);

// The record of a run from its description and the engine's result. A reference dose
// of 0 gives a MeanPddRatio of 0, which the graph leaves out (its logarithm fails).
ResultRecord EvaluatedRecord(const RunDescription& run, const EngineResult& engine, double referenceAirKerma);

// The settings box's text lines: two blanks and the date, then two blanks and each used
// settings line in slot order (13 lines).
std::array<std::string, 13> SettingsBoxLines(const std::string& dateText, const SettingsLineSlots& lines);

}  // namespace frontend
