#pragma once
// Runs a program in a working directory and kills it with SIGKILL at a chosen
// moment: after a delay, or when the n-th file event (open, create, write,
// close, rename, delete) happens in that directory.

#include "tolvan/testing/scratch_folder.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace crash_safety {

struct KillMoment {
    enum class Kind { AfterDelay, AtFileEvent, Never };
    Kind kind = Kind::Never;
    std::chrono::microseconds delay{0};  // AfterDelay
    int event = 0;                       // AtFileEvent: 1 = the first event
};

struct RunOutcome {
    bool killed = false;  // SIGKILL arrived before the program ended
    int exitStatus = -1;  // when it ended by itself
    int fileEvents = 0;   // file events seen until the end or the kill
    std::chrono::microseconds duration{0};
};

// Starts `program` with `arguments` in `directory` (stdin and stdout on
// /dev/null) and kills it at `moment`; waits for it to end either way.
RunOutcome runAndKill(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, const KillMoment& moment);

// The bytes of a file; "" for a file that does not exist.
std::string fileBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

using tolvan::testing::ScratchFolder;

// Which of the two complete versions a file holds after a kill, or that it is gone.
enum class Version { Previous, New, Missing, Neither };
Version versionOf(const std::filesystem::path& file, const std::string& previous, const std::string& next);

// Counts of kill outcomes, printed at the end of a sweep.
struct SweepTally {
    int runs = 0;
    int killed = 0;
    std::map<std::string, int> states;  // e.g. "F2B.dat new, Ransu.ini previous" -> count
    std::string summary(const std::string& title) const;
};

}  // namespace crash_safety
