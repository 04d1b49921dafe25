// tolvan-batch's shards with the real engines: the same numbers whatever the number of
// engines at once, from a plan run by GNU parallel, and the merge's refusals.

#include "real_engine_fixture.hpp"

#include "tolvan/json/json.hpp"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/process/child_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace tolvan::dose {
namespace {

using testing::entriesOf;
using tolvan::exchange::writeWholeFile;
using tolvan::format::ReadWholeFile;

// A small sharded calculation: 15 shards of 2e4 histories (shards that small are fine
// for the comparisons here, not for doses).
const std::vector<std::string> calculation = {"dose", "--target", "w",  "--kv",   "28",   "--histories",
                                              "3e5",  "--shards", "15", "--json", "--pdd"};

// Every figure printed with a standard error has its shards' values in `shard_values`,
// at the top and in `per_incident_air_kerma` (where the engine scores it).
void expectShardValuesOfEveryError(const std::string& output, std::size_t shards)
{
    using tolvan::json::Json;
    const Json json = tolvan::json::parse(output);
    const Json& values = tolvan::json::member(json, "shard_values");
    const auto check = [shards](const Json& figures, const Json& shardValues) {
        const std::string suffix = "_stderr";
        std::size_t checked = 0;
        for (const auto& [key, value] : tolvan::json::object(figures, "the report").items()) {
            if (key.size() <= suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string figure = key.substr(0, key.size() - suffix.size());
            ASSERT_TRUE(shardValues.contains(figure)) << figure;
            EXPECT_EQ(tolvan::json::array(shardValues[figure], figure).size(), shards) << figure;
            ++checked;
        }
        EXPECT_EQ(checked, 6u);
    };
    check(json, values);
    const Json& incident = tolvan::json::member(json, "per_incident_air_kerma");
    EXPECT_EQ(tolvan::json::member(values, "per_incident_air_kerma").type(), incident.type());
    if (incident.is_object())
        check(incident, values["per_incident_air_kerma"]);
}

class Shards : public RealEngine {
protected:
    // Runs `arguments` in a fresh folder `name` of Work() that starts from the installed
    // state; returns its output and leaves its Ransu.ini there.
    testing::DriverRun runIn(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::filesystem::create_directories(work() / name);
        std::vector<std::string> withState = arguments;
        withState.insert(withState.end(), {"--rng-state", (work() / name / "Ransu.ini").string()});
        return Run(withState);
    }
    static std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more)
    {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    // This tolvan-batch as its hints name it: by its absolute path, quoted.
    static std::string self()
    {
        std::string quoted = std::filesystem::canonical(driver).string();
        quoted.insert(quoted.begin(), '\'');
        quoted.push_back('\'');
        return quoted;
    }
    // Runs a shell command line in Work(), with the scratch TMPDIR.
    int shell(const std::string& command)
    {
        tolvan::process::StartOptions options;
        options.workingDirectory = work();
        options.environment = {{"TMPDIR", temporary().string()}};
        const tolvan::process::Ending ending = tolvan::process::run("/bin/sh", {"-c", command}, options).ending;
        return ending.signalled ? -1 : ending.number;
    }
    // A plan of Calculation in Work()/plan, its state from the installed one.
    std::filesystem::path plannedCalculation()
    {
        const auto plan = Run(with({"plan", (work() / "plan").string()},
                                   with(calculation, {"--rng-state", (work() / "planned.ini").string()})));
        EXPECT_EQ(plan.exitStatus, 0) << plan.errors;
        // The hint runs as it stands: tolvan-batch need not be on PATH.
        EXPECT_NE(plan.output.find("then:                        " + self() + " merge '"), std::string::npos)
            << plan.output;
        return work() / "plan";
    }
    void runAllShards(const std::filesystem::path& plan)
    {
        for (int k = 0; k < 15; ++k) {
            const auto shard = Run({"shard", plan.string(), std::to_string(k)});
            ASSERT_EQ(shard.exitStatus, 0) << shard.errors;
        }
    }
};

TEST_F(Shards, TheResultAndTheNextStateDoNotDependOnTheNumberOfEnginesAtOnce)
{
    const auto serial = runIn("j1", with(calculation, {"--jobs", "1"}));
    ASSERT_EQ(serial.exitStatus, 0) << serial.errors;
    for (const char* jobs : {"3", "15"}) {
        const auto parallel = runIn(std::string("j") + jobs, with(calculation, {"--jobs", jobs}));
        ASSERT_EQ(parallel.exitStatus, 0) << parallel.errors;
        EXPECT_EQ(parallel.output, serial.output) << "--jobs " << jobs;
        EXPECT_EQ(ReadWholeFile(work() / (std::string("j") + jobs) / "Ransu.ini"),
                  ReadWholeFile(work() / "j1" / "Ransu.ini"));
    }
    EXPECT_EQ(jsonNumber(serial.output, "shards"), 15);
    EXPECT_EQ(jsonNumber(serial.output, "histories_per_shard"), 2e4);
    EXPECT_GT(jsonNumber(serial.output, "average_glandular_dose_stderr"), 0.0);
    expectShardValuesOfEveryError(serial.output, 15);
    // The state written back is a new one; a second calculation goes on from it and
    // repeats none of the first one's shards.
    const std::string next = ReadWholeFile(work() / "j1" / "Ransu.ini");
    EXPECT_NE(next, ReadWholeFile(dataFolder / "Ransu.ini"));
    const auto second = runIn("j1", calculation);
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    EXPECT_NE(jsonNumber(second.output, "average_glandular_dose"), jsonNumber(serial.output, "average_glandular_dose"));
    EXPECT_NE(ReadWholeFile(work() / "j1" / "Ransu.ini"), next);
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

TEST_F(Shards, OneShardIsTheSingleRunOnTheStartingStateAndWritesBackTheEnginesState)
{
    const auto single = runIn("single", {"dose", "--histories", "1e5", "--shards", "1", "--json"});
    ASSERT_EQ(single.exitStatus, 0) << single.errors;
    const auto batch = runIn("batch", {"dose", "--histories", "1e5", "--batches", "1", "--json"});
    ASSERT_EQ(batch.exitStatus, 0) << batch.errors;
    EXPECT_EQ(single.output, batch.output);
    EXPECT_EQ(ReadWholeFile(work() / "single" / "Ransu.ini"), ReadWholeFile(work() / "batch" / "Ransu.ini"));
}

TEST_F(Shards, APlanRunByGnuParallelMergesToTheLocalRunsOutputAndState)
{
    if (shell("command -v parallel >/dev/null") != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    const auto local = runIn("local", calculation);
    ASSERT_EQ(local.exitStatus, 0) << local.errors;
    const std::filesystem::path plan = plannedCalculation();
    // The plan advanced the state as the local run did, before any shard ran.
    EXPECT_EQ(ReadWholeFile(work() / "planned.ini"), ReadWholeFile(work() / "local" / "Ransu.ini"));
    EXPECT_EQ(entriesOf(plan),
              (std::vector<std::string>{"Ransu.ini", "array.sbatch", "calculation", "commands", "logs", "merge.sbatch",
                                        "plan", "results"}));
    ASSERT_EQ(shell("parallel --will-cite -j 4 < plan/commands"), 0);
    const auto merged = Run({"merge", plan.string()});
    ASSERT_EQ(merged.exitStatus, 0) << merged.errors;
    EXPECT_EQ(merged.output, local.output);
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

TEST_F(Shards, TheMergeNamesMissingAndDamagedShardResultsAndRefusesAPartialPlanUnlessAsked)
{
    const std::filesystem::path plan = plannedCalculation();
    runAllShards(plan);
    const std::string complete = Run({"merge", plan.string()}).output;
    ASSERT_FALSE(complete.empty());

    std::filesystem::remove(plan / "results" / "3.json");
    const std::string damaged = ReadWholeFile(plan / "results" / "7.json");
    writeWholeFile(plan / "results" / "7.json", damaged.substr(0, damaged.size() / 2));
    const auto refused = Run({"merge", plan.string()});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_TRUE(refused.output.empty());
    EXPECT_NE(refused.errors.find("2 of 15 shard results cannot be merged"), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("results/3.json: missing"), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("results/7.json: damaged"), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("Run those shards again (" + self() + " shard '"), std::string::npos)
        << refused.errors;
    EXPECT_NE(refused.errors.find("for K in 3 7"), std::string::npos) << refused.errors;

    const auto partial = Run({"merge", plan.string(), "--partial"});
    ASSERT_EQ(partial.exitStatus, 0) << partial.errors;
    EXPECT_EQ(jsonNumber(partial.output, "shards"), 13);
    EXPECT_NE(partial.errors.find("merging 13 shards"), std::string::npos) << partial.errors;

    // A result of another plan is refused as such; the two shards run again alone
    // complete the plan to the same output.
    const auto other = Run(with({"plan", (work() / "other").string()},
                                with(calculation, {"--rng-state", (work() / "other.ini").string()})));
    ASSERT_EQ(other.exitStatus, 0) << other.errors;
    ASSERT_EQ(Run({"shard", (work() / "other").string(), "3"}).exitStatus, 0);
    std::filesystem::copy_file(work() / "other" / "results" / "3.json", plan / "results" / "3.json");
    const auto foreign = Run({"merge", plan.string()});
    EXPECT_EQ(foreign.exitStatus, 1);
    EXPECT_NE(foreign.errors.find("results/3.json: the result of another plan"), std::string::npos) << foreign.errors;
    for (const char* k : {"3", "7"})
        ASSERT_EQ(Run({"shard", plan.string(), k}).exitStatus, 0);
    EXPECT_EQ(Run({"merge", plan.string()}).output, complete);

    const auto outside = Run({"shard", plan.string(), "15"});
    EXPECT_EQ(outside.exitStatus, 2);
    EXPECT_NE(outside.errors.find("the plan has the shards 0 to 14"), std::string::npos) << outside.errors;
    EXPECT_EQ(Run({"plan", plan.string(), "dose"}).exitStatus, 1);  // an existing folder

    writeWholeFile(plan / "calculation", ReadWholeFile(plan / "calculation") + "--kv\n27\n");
    const auto edited = Run({"merge", plan.string()});
    EXPECT_EQ(edited.exitStatus, 1);
    EXPECT_NE(edited.errors.find("the calculation or the starting state is not the one planned"), std::string::npos)
        << edited.errors;
}

TEST_F(Shards, ATablesPlanMergesToTheTablesOfTheLocalRun)
{
    const std::vector<std::string> grid = {"tables", "--combinations", "MoRh",  "--thicknesses", "30", "--glandulars",
                                           "10,70",  "--kvs",          "26,32", "--histories",   "5e4"};
    std::filesystem::create_directories(work() / "local");
    std::filesystem::create_directories(work() / "merged");
    ASSERT_EQ(Run(with(grid, {"--out", (work() / "local").string()})).exitStatus, 0);
    const auto plan =
        Run(with({"plan", (work() / "plan").string()}, with(grid, {"--out", (work() / "merged").string()})));
    ASSERT_EQ(plan.exitStatus, 0) << plan.errors;
    EXPECT_NE(plan.output.find("Planned 4 shards"), std::string::npos) << plan.output;
    for (const char* k : {"0", "1", "2"})
        ASSERT_EQ(Run({"shard", (work() / "plan").string(), k}).exitStatus, 0);
    const auto incomplete = Run({"merge", (work() / "plan").string(), "--partial"});
    EXPECT_EQ(incomplete.exitStatus, 1);
    EXPECT_NE(incomplete.errors.find("results/3.json: missing"), std::string::npos) << incomplete.errors;
    EXPECT_TRUE(entriesOf(work() / "merged").empty());
    ASSERT_EQ(Run({"shard", (work() / "plan").string(), "3"}).exitStatus, 0);
    const auto merged = Run({"merge", (work() / "plan").string()});
    ASSERT_EQ(merged.exitStatus, 0) << merged.errors;
    EXPECT_EQ(ReadWholeFile(work() / "merged" / "MoRh.data"), ReadWholeFile(work() / "local" / "MoRh.data"));
}

TEST_F(Shards, ATablePointInShardsIsTheirMeanWhateverTheNumberOfEnginesAtOnce)
{
    const std::vector<std::string> grid = {"tables", "--combinations", "W-Al",  "--thicknesses", "40",  "--glandulars",
                                           "30",     "--kvs",          "28,30", "--histories",   "6e4", "--shards",
                                           "3"};
    for (const char* jobs : {"1", "6"}) {
        std::filesystem::create_directories(work() / jobs);
        const auto run = Run(with(grid, {"-j", jobs, "--out", (work() / jobs).string()}));
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
    }
    const std::string table = ReadWholeFile(work() / "1" / "W-Al.data");
    EXPECT_EQ(ReadWholeFile(work() / "6" / "W-Al.data"), table);
    std::filesystem::create_directories(work() / "unsharded");
    ASSERT_EQ(Run(with(grid, {"--shards", "1", "--out", (work() / "unsharded").string()})).exitStatus, 0);
    EXPECT_NE(ReadWholeFile(work() / "unsharded" / "W-Al.data"), table);
}

TEST_F(Shards, TolvanEngineShardsMergeTheirSumsIndependentlyOfTheEnginesAtOnceAndAsPlanned)
{
    const std::vector<std::string> thick = {"dose",
                                            "--thickness",
                                            "60",
                                            "--glandular",
                                            "25",
                                            "--histories",
                                            "3e5",
                                            "--shards",
                                            "3",
                                            "--json",
                                            "--tolvan-engine",
                                            tolvanEngine.string()};
    const auto serial = runIn("j1", with(thick, {"--jobs", "1"}));
    ASSERT_EQ(serial.exitStatus, 0) << serial.errors;
    const auto parallel = runIn("j3", with(thick, {"--jobs", "3"}));
    ASSERT_EQ(parallel.exitStatus, 0) << parallel.errors;
    EXPECT_EQ(parallel.output, serial.output);
    EXPECT_NE(serial.output.find("\"engine\": \"tolvan-engine\""), std::string::npos) << serial.output;
    expectShardValuesOfEveryError(serial.output, 3);

    const auto plan = Run(
        with({"plan", (work() / "plan").string()}, with(thick, {"--rng-state", (work() / "planned.ini").string()})));
    ASSERT_EQ(plan.exitStatus, 0) << plan.errors;
    for (const char* k : {"0", "1", "2"})
        ASSERT_EQ(Run({"shard", (work() / "plan").string(), k}).exitStatus, 0);
    const auto merged = Run({"merge", (work() / "plan").string()});
    ASSERT_EQ(merged.exitStatus, 0) << merged.errors;
    EXPECT_EQ(merged.output, serial.output);

    // The AGD is that of the summed sums, near the mean of the shards' but not it.
    const double agd = jsonNumber(serial.output, "average_glandular_dose");
    const tolvan::json::Json report = tolvan::json::parse(serial.output);
    const tolvan::json::Json& shardAgds = tolvan::json::array(
        tolvan::json::member(tolvan::json::member(report, "shard_values"), "average_glandular_dose"), "shard_values");
    ASSERT_EQ(shardAgds.size(), 3u);
    const double mean = (shardAgds[0].get<double>() + shardAgds[1].get<double>() + shardAgds[2].get<double>()) / 3;
    EXPECT_NEAR(agd / mean, 1.0, 0.01);
    EXPECT_NE(agd, mean);

    // One shard's sums give back that shard's own doses exactly.
    std::filesystem::remove(work() / "plan" / "results" / "1.json");
    std::filesystem::remove(work() / "plan" / "results" / "2.json");
    const auto one = Run({"merge", (work() / "plan").string(), "--partial"});
    ASSERT_EQ(one.exitStatus, 0) << one.errors;
    EXPECT_EQ(jsonNumber(one.output, "average_glandular_dose"), shardAgds[0].get<double>());
}

}  // namespace
}  // namespace tolvan::dose
