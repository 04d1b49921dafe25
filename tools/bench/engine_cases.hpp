#pragma once
// The fixed exposures of the engine speed benchmark, and their working
// directories: the supplied tables, B_SPCTL.dat from the spectrum model, and
// Phantom.dat and HIST.dat as the front-end writes them.

#include <filesystem>
#include <string>
#include <vector>

#include "tolvan/spectrum/exposure_conditions.hpp"

namespace bench {

struct EngineCase {
    std::string name;
    std::string description;
    tolvan::spectrum::TargetMaterial target = tolvan::spectrum::TargetMaterial::Molybdenum;
    std::string tubeVoltage;  // kV, as typed in the spectrum window
    int thicknessMm = 50;
    int glandularPercent = 50;
};

// default: Mo/Mo 30 kV, 50 mm, 50 %; hard: W/Rh 34 kV, 20 mm, 10 %; soft: Mo/Mo
// 24 kV, 50 mm, 70 %. Filters are the spectrum window's defaults of the target
// (Mo 0.03 mm for molybdenum, Rh 0.025 mm for tungsten).
std::vector<EngineCase> engineCases();

// Writes the seven input files of one run of `engineCase` into `dir` (created when
// missing), the tables and Ransu.ini copied from `dataDir`. Throws on failure.
void prepareCaseDirectory(const EngineCase& engineCase, double histories, const std::filesystem::path& dataDir,
                          const std::filesystem::path& dir);

}  // namespace bench
