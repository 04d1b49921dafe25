#pragma once
// The command line of tolvan-batch: the subcommand, its options in the windows' units
// and the checks made before any file is written.

#include "tolvan/dose/request.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvan::dose {

// plan PLAN dose|tables [...], shard PLAN K, merge PLAN.
struct PlanOptions {
    std::filesystem::path folder;
    // plan: the planned command line ("dose" or "tables" and its options), as given.
    std::vector<std::string> calculation;
    bool tables = false;    // plan: the planned command is tables
    std::size_t shard = 0;  // shard: the index
    bool partial = false;   // merge: merge the shards there are
    // shard and merge: installation options given on their own line (--data-dir,
    // --engine, --quiet, --keep), applied after the plan's own.
    std::vector<std::string> installationArguments;
};

struct CommandLine {
    enum class Command { Help, Dose, Tables, Plan, Shard, Merge } kind = Command::Help;
    std::string helpText;  // for Help: the text to print
    std::filesystem::path executableFolder;
    Installation setup;
    DoseOptions dose;
    TablesOptions tables;
    PlanOptions plan;
};

// Parses argv[1...]. `executableFolder` gives the default data folder and engine.
// Throws UsageError for anything malformed or refused, before anything is written.
CommandLine parseCommandLine(const std::vector<std::string>& arguments, const std::filesystem::path& executableFolder);

std::string generalUsage();
std::string doseUsage();
std::string tablesUsage();
std::string planUsage();

// Whether `option` of `command` ("dose", "tables", "shard", "merge") names a file or a
// folder, which a plan records as an absolute path.
bool takesPath(const std::string& command, const std::string& option);

}  // namespace tolvan::dose
