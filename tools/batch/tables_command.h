#pragma once
// tolvan-batch tables: the four AGD table files, one engine run per table point.

#include "command_line.h"

namespace batch {

// Histories per table point unless --histories says otherwise (see data/README.md for
// the measurement it comes from).
inline constexpr double DefaultHistoriesPerPoint = 2e8;

// The name of a point, which with the seed fixes its generator state.
std::string TablePointName(const std::string& combination, int thicknessMm, int glandularPercent, int tubeVoltage);

// Runs every point and writes each table file into the output folder as soon as its
// last point is done. Prints the progress line on standard error.
void RunTables(const Installation& setup, const TablesOptions& options);

}  // namespace batch
