#pragma once
// One engine run in a working directory: read the inputs, simulate, write F2B.dat
// and Ransu.ini, report.

#include "tolvan/engine/photon_loops.hpp"
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/engine/result_file.hpp"

#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace tolvan::engine {

// A reading of the local clock.
struct ClockTime {
    int hour = 0, minute = 0, second = 0;
};

struct RunSummary {
    ClockTime startTime;  // read after the set-up, before the first photon
    std::uint64_t draws = 0;            // random numbers drawn
    std::uint64_t photonsStarted = 0;   // photons of all pairs, accepted or not
    std::uint64_t photonsAccepted = 0;  // photons that entered the field
    int angleBinCount = 0;
    int lastEnergyRow = 0;
    ResultFile result;
    RandomGenerator finalState;
};

// Reads the inputs from dir, runs every photon, writes dir/F2B.dat and then
// dir/Ransu.ini. Progress lines go to console. Throws InputError (bad input, before
// any photon), ResultError (undefined results; nothing written) or OutputError (a
// file could not be written). On a throw neither file has been replaced, except
// that F2B.dat stays written when only Ransu.ini fails. loop, when given, runs the
// photons instead of the engine's own loops (a variant with other policies,
// photon_loops.hpp); it must leave the results as they are.
RunSummary runEngine(const std::filesystem::path& dir, std::ostream& console, const PhotonLoop& loop = {});

// Exit statuses of the console program.
inline constexpr int exitSuccess = 0;
inline constexpr int exitBadInput = 1;
inline constexpr int exitUndefinedResult = 2;
inline constexpr int exitWriteFailure = 3;

// The console program: runEngine, the final report, one line read from input and
// "Stop - Program terminated."; on failure one line on errors and, when
// waitAfterFailure is set (input is a terminal), the Enter prompt and one line read.
// Returns the exit status.
int runProgram(const std::filesystem::path& dir, std::ostream& console, std::ostream& errors, std::istream& input,
               bool waitAfterFailure);

}  // namespace tolvan::engine
