#pragma once
// Runs the built tolvan-batch as a user would, from a given folder, and collects its
// exit status and output.

#include "tolvan/testing/scratch_folder.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace tolvan::dose::testing {

struct DriverRun {
    int exitStatus = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs `driver` with `arguments` in `folder`, with TMPDIR set to `temporaryFolder`.
DriverRun runDriver(const std::filesystem::path& driver, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder, const std::filesystem::path& temporaryFolder);

// The names of the entries of `folder`.
std::vector<std::string> entriesOf(const std::filesystem::path& folder);

}  // namespace tolvan::dose::testing
