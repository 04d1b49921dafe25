#include "plan_commands.hpp"

#include "tolvan/dose/dose_command.hpp"
#include "tolvan/dose/generator_state.hpp"
#include "tolvan/dose/job_report.hpp"
#include "tolvan/dose/job_runner.hpp"
#include "tolvan/dose/plan_folder.hpp"
#include "tolvan/dose/scene_dose.hpp"
#include "tolvan/dose/shard_check.hpp"
#include "tolvan/dose/shard_result.hpp"
#include "tolvan/dose/shard_runner.hpp"
#include "tolvan/dose/tables_command.hpp"

#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"

#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace tolvan::dose {
namespace {

// The planned command line with every path made absolute, since the shards and the
// merge may run in another folder.
std::vector<std::string> recordedCalculation(const std::vector<std::string>& calculation)
{
    std::vector<std::string> recorded;
    const std::string command = calculation.empty() ? "" : calculation.front();
    bool pathNext = false;
    for (const std::string& argument : calculation) {
        if (pathNext) {
            recorded.push_back(std::filesystem::absolute(argument).string());
            pathNext = false;
            continue;
        }
        const std::size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos &&
            takesPath(command, argument.substr(0, equals))) {
            recorded.push_back(argument.substr(0, equals + 1) +
                               std::filesystem::absolute(argument.substr(equals + 1)).string());
            continue;
        }
        pathNext = takesPath(command, argument);
        recorded.push_back(argument);
    }
    return recorded;
}

// The plan's calculation as a command line, with the installation options of this one.
CommandLine plannedLine(const Plan& plan, const CommandLine& line)
{
    std::vector<std::string> arguments = plan.calculation;
    arguments.insert(arguments.end(), line.plan.installationArguments.begin(), line.plan.installationArguments.end());
    CommandLine planned;
    try {
        planned = parseCommandLine(arguments, line.executableFolder);
    } catch (const UsageError& error) {
        throw PlanError((plan.folder / "calculation").string() + ": " + error.what());
    }
    const bool dose = planned.kind == CommandLine::Command::Dose;
    if (!dose && planned.kind != CommandLine::Command::Tables) {
        throw PlanError((plan.folder / "calculation").string() + ": not a dose or tables command");
    }
    return planned;
}

void checkShardCount(const Plan& plan, std::size_t count)
{
    if (count != plan.shards) {
        throw PlanError(plan.folder.string() + ": the calculation has " + std::to_string(count) + " shards, the plan " +
                        std::to_string(plan.shards));
    }
}

std::string indexList(const std::vector<std::size_t>& indices)
{
    std::string text;
    for (std::size_t i = 0; i < indices.size(); ++i)
        text += (i ? " " : "") + std::to_string(indices[i]);
    return text;
}

// This tolvan-batch by its absolute path: the hints printed name it so that they run as
// they stand, whether or not it is on PATH.
std::filesystem::path programPath(const CommandLine& line)
{
    return line.executableFolder / "tolvan-batch";
}

// Every shard's result; the missing, damaged, changed and copied ones are named together,
// each with the shard to run again. `faultOf` says why a result that reads cannot be merged.
std::vector<ShardResult> readResults(const Plan& plan, const std::filesystem::path& program, bool partial,
                                     bool partialPossible,
                                     const std::function<std::string(const ShardResult&)>& faultOf)
{
    std::vector<ShardResult> read;
    std::map<std::size_t, std::string> problems;  // by shard
    for (std::size_t k = 0; k < plan.shards; ++k) {
        try {
            ShardResult result = readShardResult(plan.resultFile(k), plan.fingerprint, k, plan.shards);
            if (const std::string fault = faultOf(result); !fault.empty())
                problems[k] = plan.resultFile(k).string() + ": " + fault;
            else
                read.push_back(std::move(result));
        } catch (const ShardResultError& error) {
            problems[k] = error.what();
        }
    }
    // Copies are refused together with what they copy: which one ran cannot be told.
    std::set<std::size_t> copied;
    for (const auto& [copy, original] : copiedResults(read)) {
        const std::size_t k = read[copy].index, of = read[original].index;
        problems[k] = plan.resultFile(k).string() + ": the same result as " + plan.resultFile(of).string() +
            " (shard " + std::to_string(of) + "): a copy, not a run of its own";
        copied.insert(k);
    }
    std::vector<ShardResult> results;
    for (ShardResult& result : read) {
        if (!copied.count(result.index))
            results.push_back(std::move(result));
    }
    if (problems.empty())
        return results;
    std::vector<std::size_t> unusable;
    std::string listed;
    for (const auto& [k, problem] : problems) {
        unusable.push_back(k);
        listed += "\n  " + problem;
    }
    const std::string summary = std::to_string(unusable.size()) + " of " + std::to_string(plan.shards) +
        " shard results cannot be merged:" + listed;
    if (!partial || results.empty()) {
        throw PlanError(summary + "\nRun those shards again (" + shellQuoted(program.string()) + " shard " +
                        shellQuoted(plan.folder.string()) + " K for K in " + indexList(unusable) + ")" +
                        (results.empty() || !partialPossible ? "" : ", or merge the others with --partial"));
    }
    std::cerr << "tolvan-batch: merging " << results.size() << " shards; "
              << tolvan::exchange::withoutControlBytes(summary) << "\n";
    return results;
}

}  // namespace

std::string runPlan(const CommandLine& line)
{
    const std::vector<std::string> calculation = recordedCalculation(line.plan.calculation);
    const std::filesystem::path program = programPath(line);
    checkPlanLines(std::filesystem::absolute(line.plan.folder).lexically_normal(), calculation, program);
    Plan plan;
    if (line.plan.tables) {
        checkTablesFolder(line.tables);
        const TableGrid grid(line.setup, line.tables);  // refuses unusable data before any file
        plan = writePlanFolder(line.plan.folder, calculation, std::nullopt, grid.runs().size(), program, [] {});
    } else if (line.dose.scene.requested()) {
        // A breast scene (and its sweep): its shards as dose runs them here; the scene and spectrum
        // files are kept in the plan, so that a shard or the merge refuses one changed since.
        const PreparedScene scene = prepareScene(line.setup, line.dose);  // refuses bad input before any file
        const std::size_t shards = sceneShardCount(line.dose, scene.job.histories);
        const HeldState held = holdStartingState(line.dose.rngState, line.setup.dataDirectory, !line.dose.noWait);
        const StateSource& source = held.source;
        if (!source.note.empty())
            std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(source.note) << "\n";
        const std::string next = shardState(source.readFrom, nextStateTag);
        plan = writePlanFolder(
            line.plan.folder, calculation, source.text, shards, program,
            [&] { writeBackState(source.writeBackTo, next); }, sceneFilesOfPlan(line.dose));
    } else {
        prepareDose(line.setup, line.dose);  // refuses unusable data before any file
        // As for a calculation run here: locked from reading the state to writing the next.
        const HeldState held = holdStartingState(line.dose.rngState, line.setup.dataDirectory, !line.dose.noWait);
        const StateSource& source = held.source;
        if (!source.note.empty())
            std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(source.note) << "\n";
        const std::string next = shardState(source.readFrom, nextStateTag);
        plan = writePlanFolder(line.plan.folder, calculation, source.text, shardCount(line.dose), program,
                               [&] { writeBackState(source.writeBackTo, next); });
    }
    const std::string folder = shellQuoted(plan.folder.string());
    return "Planned " + std::to_string(plan.shards) + " shards in " + plan.folder.string() +
        ".\n"
        "Run them with GNU parallel:  parallel < " +
        shellQuoted((plan.folder / "commands").string()) +
        "\n"
        "or as a Slurm job array:     jid=$(sbatch --parsable " +
        shellQuoted((plan.folder / "array.sbatch").string()) + ") && sbatch --dependency=afterok:$jid " +
        shellQuoted((plan.folder / "merge.sbatch").string()) +
        "\n"
        "then:                        " +
        shellQuoted(program.string()) + " merge " + folder + "\n";
}

void runShard(const CommandLine& line)
{
    catchInterrupts();
    const Plan plan = readPlan(line.plan.folder);
    if (line.plan.shard >= plan.shards) {
        throw UsageError("shard " + std::to_string(line.plan.shard) + ": the plan has the shards 0 to " +
                         std::to_string(plan.shards - 1));
    }
    const CommandLine planned = plannedLine(plan, line);
    const std::string label = "shard " + std::to_string(line.plan.shard) + "/" + std::to_string(plan.shards);
    ShardResult result;
    if (planned.kind == CommandLine::Command::Tables) {
        const TableGrid grid(planned.setup, planned.tables);
        checkShardCount(plan, grid.runs().size());
        const JobInputs& run = grid.runs()[line.plan.shard];
        checkEngineRuns(planned.setup, run);
        result = shardResultOf(runShards(planned.setup, {run}, 1, label).front(), run.histories);
    } else if (planned.dose.scene.requested()) {
        checkSceneFilesOfPlan(planned.dose, plan.folder);
        const PreparedScene scene = prepareScene(planned.setup, planned.dose);
        checkShardCount(plan, sceneShardCount(planned.dose, scene.job.histories));
        const std::string state = plan.shards == 1 ? tolvan::format::ReadWholeFile(plan.startingState())
                                                   : shardState(plan.startingState(), std::to_string(line.plan.shard));
        const JobInputs run = sceneShardInputs(scene, line.plan.shard, plan.shards, state);
        checkEngineRuns(planned.setup, run);
        result = shardResultOf(runShards(planned.setup, {run}, 1, label).front(), run.histories);
    } else {
        checkShardCount(plan, shardCount(planned.dose));
        const PreparedDose dose = prepareDose(planned.setup, planned.dose);
        const JobInputs run = shardInput(dose.calculation, plan.startingState(), line.plan.shard, plan.shards);
        checkEngineRuns(planned.setup, run);
        result = shardResultOf(runShards(planned.setup, {run}, 1, label).front(), dose.report.historiesPerBatch);
    }
    result.plan = plan.fingerprint;
    result.index = line.plan.shard;
    result.shards = plan.shards;
    tolvan::exchange::writeWholeFile(plan.resultFile(line.plan.shard), shardResultJson(result));
}

std::string runMerge(const CommandLine& line)
{
    const Plan plan = readPlan(line.plan.folder);
    const CommandLine planned = plannedLine(plan, line);
    if (planned.kind == CommandLine::Command::Tables) {
        checkTablesFolder(planned.tables);
        TableGrid grid(planned.setup, planned.tables);
        checkShardCount(plan, grid.runs().size());
        // A table file needs every one of its points.
        const std::vector<ShardResult> results =
            readResults(plan, programPath(line), false, false, [&](const ShardResult& result) {
                const JobInputs& run = grid.runs()[result.index];
                return shardResultFault(result, run, run.histories, planned.setup.dataDirectory);
            });
        for (const ShardResult& result : results)
            grid.take(result.index, result.result);
        return "";
    }
    if (planned.dose.scene.requested()) {
        checkSceneFilesOfPlan(planned.dose, plan.folder);
        SceneDoseReport report;
        report.scene = prepareScene(planned.setup, planned.dose);
        checkShardCount(plan, sceneShardCount(planned.dose, report.scene.job.histories));
        std::vector<tolvan::job::SceneResult> scenes;
        const auto fault = [](const ShardResult& result) {
            return result.sceneResult ? std::string() : std::string("not the result of a breast scene");
        };
        for (const ShardResult& result : readResults(plan, programPath(line), line.plan.partial, true, fault))
            scenes.push_back(*result.sceneResult);
        report.shards = scenes.size();
        report.result = mergeSceneShards(planned.setup, report.scene, scenes);
        return planned.dose.json ? sceneDoseReportJson(report) : sceneDoseReportText(report);
    }
    checkShardCount(plan, shardCount(planned.dose));
    PreparedDose dose = prepareDose(planned.setup, planned.dose);
    const std::vector<ShardResult> results =
        readResults(plan, programPath(line), line.plan.partial, true, [&](const ShardResult& result) {
            return shardResultFault(result, dose.calculation, dose.report.historiesPerBatch,
                                    planned.setup.dataDirectory);
        });
    if (plan.shards == 1) {
        dose.report.batches.push_back(results.front().result);
        if (results.front().tolvanEngineResult)
            dose.report.tolvanEngineResults.push_back(*results.front().tolvanEngineResult);
    } else {
        addShardResults(dose.report, results);
        if (dose.calculation.tolvanEngineJob)
            mergeTolvanEngineShards(dose.report, planned.setup.dataDirectory, *dose.calculation.tolvanEngineJob);
    }
    return planned.dose.json ? doseReportJson(planned.dose, dose.report) : doseReportText(planned.dose, dose.report);
}

}  // namespace tolvan::dose
