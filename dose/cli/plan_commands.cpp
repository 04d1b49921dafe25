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

namespace batch {
namespace {

// The planned command line with every path made absolute, since the shards and the
// merge may run in another folder.
std::vector<std::string> RecordedCalculation(const std::vector<std::string>& calculation)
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
            TakesPath(command, argument.substr(0, equals))) {
            recorded.push_back(argument.substr(0, equals + 1) +
                               std::filesystem::absolute(argument.substr(equals + 1)).string());
            continue;
        }
        pathNext = TakesPath(command, argument);
        recorded.push_back(argument);
    }
    return recorded;
}

// The plan's calculation as a command line, with the installation options of this one.
CommandLine PlannedLine(const Plan& plan, const CommandLine& line)
{
    std::vector<std::string> arguments = plan.Calculation;
    arguments.insert(arguments.end(), line.Plan.InstallationArguments.begin(), line.Plan.InstallationArguments.end());
    CommandLine planned;
    try {
        planned = ParseCommandLine(arguments, line.ExecutableFolder);
    } catch (const UsageError& error) {
        throw PlanError((plan.Folder / "calculation").string() + ": " + error.what());
    }
    const bool dose = planned.Kind == CommandLine::Command::Dose;
    if (!dose && planned.Kind != CommandLine::Command::Tables) {
        throw PlanError((plan.Folder / "calculation").string() + ": not a dose or tables command");
    }
    return planned;
}

void CheckShardCount(const Plan& plan, std::size_t count)
{
    if (count != plan.Shards) {
        throw PlanError(plan.Folder.string() + ": the calculation has " + std::to_string(count) + " shards, the plan " +
                        std::to_string(plan.Shards));
    }
}

std::string IndexList(const std::vector<std::size_t>& indices)
{
    std::string text;
    for (std::size_t i = 0; i < indices.size(); ++i)
        text += (i ? " " : "") + std::to_string(indices[i]);
    return text;
}

// This tolvan-batch by its absolute path: the hints printed name it so that they run as
// they stand, whether or not it is on PATH.
std::filesystem::path ProgramPath(const CommandLine& line)
{
    return line.ExecutableFolder / "tolvan-batch";
}

// Every shard's result; the missing, damaged, changed and copied ones are named together,
// each with the shard to run again. `faultOf` says why a result that reads cannot be merged.
std::vector<ShardResult> ReadResults(const Plan& plan, const std::filesystem::path& program, bool partial,
                                     bool partialPossible,
                                     const std::function<std::string(const ShardResult&)>& faultOf)
{
    std::vector<ShardResult> read;
    std::map<std::size_t, std::string> problems;  // by shard
    for (std::size_t k = 0; k < plan.Shards; ++k) {
        try {
            ShardResult result = ReadShardResult(plan.ResultFile(k), plan.Fingerprint, k, plan.Shards);
            if (const std::string fault = faultOf(result); !fault.empty())
                problems[k] = plan.ResultFile(k).string() + ": " + fault;
            else
                read.push_back(std::move(result));
        } catch (const ShardResultError& error) {
            problems[k] = error.what();
        }
    }
    // Copies are refused together with what they copy: which one ran cannot be told.
    std::set<std::size_t> copied;
    for (const auto& [copy, original] : CopiedResults(read)) {
        const std::size_t k = read[copy].Index, of = read[original].Index;
        problems[k] = plan.ResultFile(k).string() + ": the same result as " + plan.ResultFile(of).string() +
            " (shard " + std::to_string(of) + "): a copy, not a run of its own";
        copied.insert(k);
    }
    std::vector<ShardResult> results;
    for (ShardResult& result : read) {
        if (!copied.count(result.Index))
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
    const std::string summary = std::to_string(unusable.size()) + " of " + std::to_string(plan.Shards) +
        " shard results cannot be merged:" + listed;
    if (!partial || results.empty()) {
        throw PlanError(summary + "\nRun those shards again (" + ShellQuoted(program.string()) + " shard " +
                        ShellQuoted(plan.Folder.string()) + " K for K in " + IndexList(unusable) + ")" +
                        (results.empty() || !partialPossible ? "" : ", or merge the others with --partial"));
    }
    std::cerr << "tolvan-batch: merging " << results.size() << " shards; "
              << tolvan::exchange::withoutControlBytes(summary) << "\n";
    return results;
}

}  // namespace

std::string RunPlan(const CommandLine& line)
{
    const std::vector<std::string> calculation = RecordedCalculation(line.Plan.Calculation);
    const std::filesystem::path program = ProgramPath(line);
    CheckPlanLines(std::filesystem::absolute(line.Plan.Folder).lexically_normal(), calculation, program);
    Plan plan;
    if (line.Plan.Tables) {
        CheckTablesFolder(line.Tables);
        const TableGrid grid(line.Setup, line.Tables);  // refuses unusable data before any file
        plan = WritePlanFolder(line.Plan.Folder, calculation, std::nullopt, grid.Runs().size(), program, [] {});
    } else if (line.Dose.Scene.Requested()) {
        // A breast scene (and its sweep): its shards as dose runs them here; the scene and spectrum
        // files are kept in the plan, so that a shard or the merge refuses one changed since.
        const PreparedScene scene = PrepareScene(line.Setup, line.Dose);  // refuses bad input before any file
        const std::size_t shards = SceneShardCount(line.Dose, scene.Job.histories);
        const std::filesystem::path stateFile = StateFileFor(line.Dose.RngState);
        tolvan::exchange::checkWholeFileWritable(stateFile);
        const auto lock = LockGeneratorState(stateFile, !line.Dose.NoWait);
        const StateSource source = StartingState(line.Dose.RngState, line.Setup.DataDirectory);
        if (!source.Note.empty())
            std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(source.Note) << "\n";
        const std::string next = ShardState(source.ReadFrom, NextStateTag);
        plan = WritePlanFolder(
            line.Plan.Folder, calculation, source.Text, shards, program,
            [&] { WriteBackState(source.WriteBackTo, next); }, SceneFilesOfPlan(line.Dose));
    } else {
        PrepareDose(line.Setup, line.Dose);  // refuses unusable data before any file
        // As for a calculation run here: locked from reading the state to writing the next.
        const std::filesystem::path stateFile = StateFileFor(line.Dose.RngState);
        tolvan::exchange::checkWholeFileWritable(stateFile);
        const auto lock = LockGeneratorState(stateFile, !line.Dose.NoWait);
        const StateSource source = StartingState(line.Dose.RngState, line.Setup.DataDirectory);
        if (!source.Note.empty())
            std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(source.Note) << "\n";
        const std::string next = ShardState(source.ReadFrom, NextStateTag);
        plan = WritePlanFolder(line.Plan.Folder, calculation, source.Text, ShardCount(line.Dose), program,
                               [&] { WriteBackState(source.WriteBackTo, next); });
    }
    const std::string folder = ShellQuoted(plan.Folder.string());
    return "Planned " + std::to_string(plan.Shards) + " shards in " + plan.Folder.string() +
        ".\n"
        "Run them with GNU parallel:  parallel < " +
        ShellQuoted((plan.Folder / "commands").string()) +
        "\n"
        "or as a Slurm job array:     jid=$(sbatch --parsable " +
        ShellQuoted((plan.Folder / "array.sbatch").string()) + ") && sbatch --dependency=afterok:$jid " +
        ShellQuoted((plan.Folder / "merge.sbatch").string()) +
        "\n"
        "then:                        " +
        ShellQuoted(program.string()) + " merge " + folder + "\n";
}

void RunShard(const CommandLine& line)
{
    CatchInterrupts();
    const Plan plan = ReadPlan(line.Plan.Folder);
    if (line.Plan.Shard >= plan.Shards) {
        throw UsageError("shard " + std::to_string(line.Plan.Shard) + ": the plan has the shards 0 to " +
                         std::to_string(plan.Shards - 1));
    }
    const CommandLine planned = PlannedLine(plan, line);
    const std::string label = "shard " + std::to_string(line.Plan.Shard) + "/" + std::to_string(plan.Shards);
    ShardResult result;
    if (planned.Kind == CommandLine::Command::Tables) {
        const TableGrid grid(planned.Setup, planned.Tables);
        CheckShardCount(plan, grid.Runs().size());
        const JobInputs& run = grid.Runs()[line.Plan.Shard];
        CheckEngineRuns(planned.Setup, run);
        result = ShardResultOf(RunShards(planned.Setup, {run}, 1, label).front(), run.Histories);
    } else if (planned.Dose.Scene.Requested()) {
        CheckSceneFilesOfPlan(planned.Dose, plan.Folder);
        const PreparedScene scene = PrepareScene(planned.Setup, planned.Dose);
        CheckShardCount(plan, SceneShardCount(planned.Dose, scene.Job.histories));
        const std::string state = plan.Shards == 1 ? tolvan::format::ReadWholeFile(plan.StartingState())
                                                   : ShardState(plan.StartingState(), std::to_string(line.Plan.Shard));
        const JobInputs run = SceneShardInputs(scene, line.Plan.Shard, plan.Shards, state);
        CheckEngineRuns(planned.Setup, run);
        result = ShardResultOf(RunShards(planned.Setup, {run}, 1, label).front(), run.Histories);
    } else {
        CheckShardCount(plan, ShardCount(planned.Dose));
        const PreparedDose dose = PrepareDose(planned.Setup, planned.Dose);
        const JobInputs run = ShardInput(dose.Calculation, plan.StartingState(), line.Plan.Shard, plan.Shards);
        CheckEngineRuns(planned.Setup, run);
        result = ShardResultOf(RunShards(planned.Setup, {run}, 1, label).front(), dose.Report.HistoriesPerBatch);
    }
    result.Plan = plan.Fingerprint;
    result.Index = line.Plan.Shard;
    result.Shards = plan.Shards;
    tolvan::exchange::writeWholeFile(plan.ResultFile(line.Plan.Shard), ShardResultJson(result));
}

std::string RunMerge(const CommandLine& line)
{
    const Plan plan = ReadPlan(line.Plan.Folder);
    const CommandLine planned = PlannedLine(plan, line);
    if (planned.Kind == CommandLine::Command::Tables) {
        CheckTablesFolder(planned.Tables);
        TableGrid grid(planned.Setup, planned.Tables);
        CheckShardCount(plan, grid.Runs().size());
        // A table file needs every one of its points.
        const std::vector<ShardResult> results =
            ReadResults(plan, ProgramPath(line), false, false, [&](const ShardResult& result) {
                const JobInputs& run = grid.Runs()[result.Index];
                return ShardResultFault(result, run, run.Histories, planned.Setup.DataDirectory);
            });
        for (const ShardResult& result : results)
            grid.Take(result.Index, result.Result);
        return "";
    }
    if (planned.Dose.Scene.Requested()) {
        CheckSceneFilesOfPlan(planned.Dose, plan.Folder);
        SceneDoseReport report;
        report.Scene = PrepareScene(planned.Setup, planned.Dose);
        CheckShardCount(plan, SceneShardCount(planned.Dose, report.Scene.Job.histories));
        std::vector<tolvan::job::SceneResult> scenes;
        const auto fault = [](const ShardResult& result) {
            return result.SceneResult ? std::string() : std::string("not the result of a breast scene");
        };
        for (const ShardResult& result : ReadResults(plan, ProgramPath(line), line.Plan.Partial, true, fault))
            scenes.push_back(*result.SceneResult);
        report.Shards = scenes.size();
        report.Result = MergeSceneShards(planned.Setup, report.Scene, scenes);
        return planned.Dose.Json ? SceneDoseReportJson(report) : SceneDoseReportText(report);
    }
    CheckShardCount(plan, ShardCount(planned.Dose));
    PreparedDose dose = PrepareDose(planned.Setup, planned.Dose);
    const std::vector<ShardResult> results =
        ReadResults(plan, ProgramPath(line), line.Plan.Partial, true, [&](const ShardResult& result) {
            return ShardResultFault(result, dose.Calculation, dose.Report.HistoriesPerBatch,
                                    planned.Setup.DataDirectory);
        });
    if (plan.Shards == 1) {
        dose.Report.Batches.push_back(results.front().Result);
        if (results.front().TolvanEngineResult)
            dose.Report.TolvanEngineResults.push_back(*results.front().TolvanEngineResult);
    } else {
        AddShardResults(dose.Report, results);
        if (dose.Calculation.TolvanEngineJob)
            MergeTolvanEngineShards(dose.Report, planned.Setup.DataDirectory, *dose.Calculation.TolvanEngineJob);
    }
    return planned.Dose.Json ? DoseReportJson(planned.Dose, dose.Report) : DoseReportText(planned.Dose, dose.Report);
}

}  // namespace batch
