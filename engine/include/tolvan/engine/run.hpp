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
    ClockTime startTime;                // read after the set-up, before the first photon
    std::uint64_t draws = 0;            // random numbers drawn
    std::uint64_t photonsStarted = 0;   // photons of all pairs, accepted or not
    std::uint64_t photonsAccepted = 0;  // photons that entered the field
    int angleBinCount = 0;
    int lastEnergyRow = 0;
    ResultFile result;
    RandomGenerator finalState;
};

// Checks that dir takes new files and takes the generator state's lock
// (dir/Ransu.ini.lock), reads the inputs from dir, runs every photon, and writes
// dir/F2B.dat and dir/Ransu.ini as a pair: both written whole first, then the old
// F2B.dat removed, Ransu.ini replaced and the new F2B.dat renamed into place; the
// lock is released on return and on a throw. Progress lines go to console. Throws
// InputError (bad input, before any photon), ResultError (undefined results;
// nothing written), OutputError (a file could not be written; when that happens
// after the old F2B.dat was removed, there is no F2B.dat) or StateBusy (another
// run holds the lock; nothing read or written). loop, when given,
// runs the photons instead of the engine's own loops (a variant with other policies,
// photon_loops.hpp); it must leave the results as they are.
RunSummary runEngine(const std::filesystem::path& dir, std::ostream& console, const PhotonLoop& loop = {});

// Exit statuses of the console program.
inline constexpr int exitSuccess = 0;
inline constexpr int exitBadInput = 1;
inline constexpr int exitUndefinedResult = 2;
inline constexpr int exitWriteFailure = 3;
inline constexpr int exitStateBusy = 4;

// Every refusal is two lines on errors: a Japanese line that begins with this mark
// and says what to change in which window of the front-end, then the English
// one-line report (file, line, field, what is wrong). A program that passes the
// report on (tolvan-batch) drops the line with the mark.
inline constexpr const char* adviceMark = "【対処】";

// The console program: runEngine, the final report, one line read from input and
// "Stop - Program terminated."; on failure the advice and the report on errors and, when
// waitAfterFailure is set (input is a terminal), the Enter prompt and one line read.
// Returns the exit status.
int runProgram(const std::filesystem::path& dir, std::ostream& console, std::ostream& errors, std::istream& input,
               bool waitAfterFailure);

}  // namespace tolvan::engine
