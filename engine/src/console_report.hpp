#pragma once
// The engine's console texts: one progress line per (angle bin, energy bin) pair
// and the final report with the start and end times. UTF-8.

#include "tolvan/engine/run.hpp"

#include <string>

namespace tolvan::engine {

// The local clock's hour, minute and second.
ClockTime readClock();

// "--> aa / AA  :  eee / EEE", 25 characters, numbers padded with blanks.
std::string progressLine(int angleBin, int angleBinCount, int energyBin, int lastEnergyRow);

// "hh:mm:ss" with each part right-aligned in 2 columns, padded with a blank.
std::string clockText(const ClockTime& time);

// Lines 1 to 4 of the final report (up to the start time), each ended by "\n".
std::string reportHead(const ClockTime& start);
// Lines 6 to 9 (the end time and the Enter prompt), each ended by "\n".
std::string reportTail(const ClockTime& end);

inline constexpr const char* enterPrompt = " -----  Enter キーを押して下さい  -----";
inline constexpr const char* stopText = "Stop - Program terminated.";

}  // namespace tolvan::engine
