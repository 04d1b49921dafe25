#pragma once
// One run of an engine program (tolvan-engine, or sub_Tolvan_6) as a separate process in its
// own working directory: standard input from /dev/null (so sub_Tolvan_6's closing Enter
// prompt ends at once), standard output and error through one pipe, read as it comes.

#include "tolvan/dose/engine_progress.hpp"

#include "tolvan/process/child_process.hpp"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace tolvan::dose {

class EngineProcess {
public:
    // Starts `engine` in `workingDirectory`. Throws std::runtime_error when the process
    // cannot be created (a missing engine shows up as a failed run, see Failure()).
    EngineProcess(const std::filesystem::path& engine, const std::filesystem::path& workingDirectory);
    ~EngineProcess();  // kills a process that is still running
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // The pipe to poll for output; -1 once the output has ended.
    int outputDescriptor() const { return child_.outputDescriptor(); }

    // Takes in what the pipe holds now, without blocking. Returns false when the
    // output has ended (the engine closed it, normally by exiting).
    bool readAvailable();

    // The last progress line seen, if any.
    const std::optional<EngineProgress>& progress() const { return progress_; }

    // Waits for the process to end (after the output has ended). Returns "" when it
    // exited with status 0, else the failure: exit status or signal, then the engine's
    // own last lines (its error report).
    std::string finish();

    void kill();

private:
    void takeLine(std::string line);

    std::filesystem::path enginePath_;
    tolvan::process::ChildProcess child_;
    std::string pending_;
    std::optional<EngineProgress> progress_;
    std::deque<std::string> lastLines_;  // the engine's own lines other than progress
};

}  // namespace tolvan::dose
