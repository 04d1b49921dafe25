#include "driver_process.hpp"

#include "tolvan/process/child_process.hpp"

#include <algorithm>

namespace tolvan::dose::testing {

DriverRun runDriver(const std::filesystem::path& driver, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder, const std::filesystem::path& temporaryFolder)
{
    tolvan::process::StartOptions options;
    options.workingDirectory = folder;
    options.environment = {{"TMPDIR", temporaryFolder.string()}};
    options.output = tolvan::process::Stream::Capture;
    options.errors = tolvan::process::Stream::Capture;
    const tolvan::process::Finished finished = tolvan::process::run(driver, arguments, options);
    DriverRun run;
    run.exitStatus = finished.ending.shellStatus();
    run.output = finished.output;
    run.errors = finished.errors;
    return run;
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tolvan::dose::testing
