#pragma once
// Runs a program to its end in a working directory, standard input from
// /dev/null, and returns its standard output, exit status, wall time and peak
// resident size.

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ChildOutcome {
    int exitStatus = -1;      // -1 when it did not exit normally
    std::string output;       // standard output
    double seconds = 0.0;     // wall time from start to exit
    long peakResidentKb = 0;  // ru_maxrss of the child, kB
};

// Throws std::runtime_error when the program cannot be started.
ChildOutcome runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& workingDir);

}  // namespace bench
