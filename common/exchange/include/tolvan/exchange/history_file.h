#pragma once
// HIST.dat: the number of photon histories of an engine run, written by the simulation
// settings and read by the engine and the evaluation.

#include "tolvan/exchange/file_names.hpp"

#include <filesystem>
#include <string>

namespace frontend {

inline constexpr const char* HistoryFileName = tolvan::exchange::historyFileName;

// The bytes of HIST.dat: the count in "0.000E+00" and CR LF. The engine reads the count
// rounded to these four significant digits.
std::string HistoryFileText(double historyCount);

// Writes HIST.dat whole into `workingDirectory`; throws tolvan::format::FileError.
void WriteHistoryFile(const std::filesystem::path& workingDirectory, double historyCount);

// The history count of HIST.dat in `workingDirectory`, read in free format;
// throws tolvan::format::FileError naming the file and what is wrong.
double ReadHistoryFile(const std::filesystem::path& workingDirectory);

}  // namespace frontend
