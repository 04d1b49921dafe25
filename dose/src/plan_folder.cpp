#include "tolvan/dose/plan_folder.hpp"

#include "tolvan/hash/fnv1a.hpp"

#include "tolvan/dose/generator_state.hpp"

#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>

#include <stdlib.h>

namespace tolvan::dose {
namespace {

constexpr const char* planHeader = "tolvan-batch plan 1";

std::string calculationText(const std::vector<std::string>& calculation)
{
    std::string text;
    for (const std::string& argument : calculation)
        text += argument + "\n";
    return text;
}

std::string fingerprintOf(const std::vector<std::string>& calculation, const std::optional<std::string>& startingState,
                          std::size_t shards)
{
    return tolvan::hash::fnv1aHex(calculationText(calculation) + "\n" + startingState.value_or("") + "\n" +
                                  std::to_string(shards));
}

std::string planText(const Plan& plan)
{
    return std::string(planHeader) + "\nshards " + std::to_string(plan.shards) + "\nfingerprint " + plan.fingerprint +
        "\n";
}

// True when `path` can stand in an #SBATCH line: Slurm neither unquotes such lines nor
// leaves a '%' in a file name alone.
bool plainPath(const std::string& path)
{
    for (unsigned char c : path) {
        if (c <= ' ' || c == '\'' || c == '"' || c == '\\' || c == '%' || c == 0x7f)
            return false;
    }
    return true;
}

std::string commandsText(const Plan& plan, const std::filesystem::path& program)
{
    std::string text;
    for (std::size_t k = 0; k < plan.shards; ++k) {
        text += shellQuoted(program.string()) + " shard " + shellQuoted(plan.folder.string()) + " " +
            std::to_string(k) + " --quiet\n";
    }
    return text;
}

std::string outputLine(const Plan& plan, const std::string& name)
{
    const std::string logs = (plan.folder / "logs").string();
    if (!plainPath(logs))
        return "# (Slurm's own output file: the plan folder's path cannot stand in an #SBATCH line)\n";
    return "#SBATCH --output=" + logs + "/" + name + "\n";
}

std::string arrayScript(const Plan& plan, const std::filesystem::path& program)
{
    const std::size_t tasks = plan.shards < mostArrayTasks ? plan.shards : mostArrayTasks;
    return "#!/bin/sh\n"
           "# The shards of the plan as a Slurm job array: task T runs shards T*S/N ... (T+1)*S/N - 1\n"
           "# of the S = " +
        std::to_string(plan.shards) + " shards, N = " + std::to_string(tasks) +
        " tasks. Submit: sbatch array.sbatch (see merge.sbatch).\n"
        "#SBATCH --job-name=tolvan-shards\n"
        "#SBATCH --array=0-" +
        std::to_string(tasks - 1) +
        "\n"
        "#SBATCH --ntasks=1\n"
        "#SBATCH --cpus-per-task=1\n" +
        outputLine(plan, "shards-%A_%a.out") +
        "# A failed shard leaves the task's others to run; the task fails, and the merge waits.\n"
        "failed=0\n"
        "shards=" +
        std::to_string(plan.shards) +
        "\n"
        "tasks=" +
        std::to_string(tasks) +
        "\n"
        "k=$(( SLURM_ARRAY_TASK_ID * shards / tasks ))\n"
        "end=$(( (SLURM_ARRAY_TASK_ID + 1) * shards / tasks ))\n"
        "while [ \"$k\" -lt \"$end\" ]; do\n"
        "  " +
        shellQuoted(program.string()) + " shard " + shellQuoted(plan.folder.string()) +
        " \"$k\" --quiet || failed=1\n"
        "  k=$((k + 1))\n"
        "done\n"
        "exit $failed\n";
}

std::string mergeScript(const Plan& plan, const std::filesystem::path& program)
{
    return "#!/bin/sh\n"
           "# The merge of the plan's shards, after the job array:\n"
           "#   sbatch --dependency=afterok:ARRAY_JOB_ID merge.sbatch\n"
           "# What the planned command prints goes to merge.out beside this script.\n"
           "#SBATCH --job-name=tolvan-merge\n"
           "#SBATCH --ntasks=1\n" +
        outputLine(plan, "merge-%j.out") + "exec " + shellQuoted(program.string()) + " merge " +
        shellQuoted(plan.folder.string()) + " > " + shellQuoted((plan.folder / "merge.out").string()) + "\n";
}

std::size_t shardCountOf(const std::string& line, const std::filesystem::path& file)
{
    std::size_t count = 0;
    const std::string prefix = "shards ";
    if (line.rfind(prefix, 0) == 0) {
        const char* first = line.data() + prefix.size();
        const char* last = line.data() + line.size();
        const auto [end, error] = std::from_chars(first, last, count);
        if (error == std::errc() && end == last && count > 0)
            return count;
    }
    throw PlanError(file.string() + ": not a plan (no shard count)");
}

}  // namespace

std::string shellQuoted(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool holdsLineBreak(const std::string& text)
{
    return text.find('\n') != std::string::npos;
}

void checkPlanLines(const std::filesystem::path& folder, const std::vector<std::string>& calculation,
                    const std::filesystem::path& program)
{
    using tolvan::exchange::quotedForMessage;
    if (holdsLineBreak(folder.string())) {
        throw PlanError("the plan folder " + quotedForMessage(folder.string()) +
                        " holds a line break, which would end a shard's command in its file 'commands': "
                        "choose a folder whose path has none");
    }
    if (holdsLineBreak(program.string())) {
        throw PlanError("tolvan-batch " + quotedForMessage(program.string()) +
                        ": its path holds a line break, which would end a shard's command in the plan's file "
                        "'commands': install it in a folder whose path has none");
    }
    for (const std::string& argument : calculation) {
        if (holdsLineBreak(argument)) {
            throw PlanError("the planned argument " + quotedForMessage(argument) +
                            " holds a line break, which the plan's file 'calculation' (one argument a line) "
                            "cannot carry");
        }
    }
}

std::filesystem::path Plan::startingState() const
{
    return folder / generatorStateFileName;
}

std::filesystem::path Plan::resultFile(std::size_t shard) const
{
    return folder / "results" / (std::to_string(shard) + ".json");
}

Plan writePlanFolder(const std::filesystem::path& folder, const std::vector<std::string>& calculation,
                     const std::optional<std::string>& startingState, std::size_t shards,
                     const std::filesystem::path& program, const std::function<void()>& beforePlacing,
                     const std::vector<std::pair<std::string, std::string>>& extraFiles)
{
    namespace fs = std::filesystem;
    Plan plan;
    plan.folder = fs::absolute(folder).lexically_normal();
    if (plan.folder.filename().empty())
        plan.folder = plan.folder.parent_path();
    plan.calculation = calculation;
    plan.shards = shards;
    plan.fingerprint = fingerprintOf(calculation, startingState, shards);
    checkPlanLines(plan.folder, calculation, program);
    std::error_code error;
    if (fs::exists(fs::symlink_status(plan.folder, error))) {
        throw PlanError(plan.folder.string() + " already exists: a plan is written to a new folder");
    }
    // GCC 12 misreads "literal" + temporary string (-Wrestrict), hence the appends. The
    // folder's name is cut to leave room for the dot and the random letters within the
    // 255 bytes of a name.
    std::string hidden = ".";
    hidden.append(plan.folder.filename().string().substr(0, 200)).append(".XXXXXX");
    std::string staging = (plan.folder.parent_path() / hidden).string();
    if (::mkdtemp(staging.data()) == nullptr) {
        throw PlanError("cannot create a folder beside " + plan.folder.string() + ": " + std::strerror(errno));
    }
    try {
        const fs::path stage = staging;
        fs::create_directory(stage / "results");
        fs::create_directory(stage / "logs");
        if (startingState)
            tolvan::exchange::writeWholeFile(stage / generatorStateFileName, *startingState);
        tolvan::exchange::writeWholeFile(stage / "calculation", calculationText(calculation));
        tolvan::exchange::writeWholeFile(stage / "commands", commandsText(plan, program));
        tolvan::exchange::writeWholeFile(stage / "array.sbatch", arrayScript(plan, program));
        tolvan::exchange::writeWholeFile(stage / "merge.sbatch", mergeScript(plan, program));
        for (const auto& [name, content] : extraFiles)
            tolvan::exchange::writeWholeFile(stage / name, content);
        tolvan::exchange::writeWholeFile(stage / "plan", planText(plan));
        beforePlacing();
        fs::rename(stage, plan.folder);
    } catch (...) {
        fs::remove_all(staging, error);
        throw;
    }
    return plan;
}

Plan readPlan(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    Plan plan;
    plan.folder = fs::absolute(folder).lexically_normal();
    if (plan.folder.filename().empty())
        plan.folder = plan.folder.parent_path();
    const fs::path planFile = plan.folder / "plan";
    std::error_code error;
    if (!fs::is_regular_file(planFile, error)) {
        throw PlanError(plan.folder.string() + ": not a plan folder (no file 'plan'; tolvan-batch plan writes one)");
    }
    std::istringstream lines(tolvan::format::ReadWholeFile(planFile));
    std::string header, shards, fingerprint;
    std::getline(lines, header);
    std::getline(lines, shards);
    std::getline(lines, fingerprint);
    if (header != planHeader)
        throw PlanError(planFile.string() + ": not a plan of this program");
    plan.shards = shardCountOf(shards, planFile);
    if (fingerprint.rfind("fingerprint ", 0) != 0)
        throw PlanError(planFile.string() + ": no fingerprint");
    plan.fingerprint = fingerprint.substr(12);
    std::istringstream arguments(tolvan::format::ReadWholeFile(plan.folder / "calculation"));
    for (std::string argument; std::getline(arguments, argument);)
        plan.calculation.push_back(argument);
    if (plan.calculation.empty())
        throw PlanError((plan.folder / "calculation").string() + ": empty");
    std::optional<std::string> startingState;
    if (fs::exists(plan.startingState(), error))
        startingState = tolvan::format::ReadWholeFile(plan.startingState());
    if (fingerprintOf(plan.calculation, startingState, plan.shards) != plan.fingerprint) {
        throw PlanError(plan.folder.string() +
                        ": the calculation or the starting state is not the one planned (the fingerprint differs)");
    }
    return plan;
}

}  // namespace tolvan::dose
