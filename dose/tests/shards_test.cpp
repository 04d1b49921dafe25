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

namespace batch {
namespace {

using testing::EntriesOf;
using tolvan::exchange::writeWholeFile;
using tolvan::format::ReadWholeFile;

// A small sharded calculation: 15 shards of 2e4 histories (shards that small are fine
// for the comparisons here, not for doses).
const std::vector<std::string> Calculation = {"dose", "--target", "w",  "--kv",   "28",   "--histories",
                                              "3e5",  "--shards", "15", "--json", "--pdd"};

// Every figure printed with a standard error has its shards' values in `shard_values`,
// at the top and in `per_incident_air_kerma` (where the engine scores it).
void ExpectShardValuesOfEveryError(const std::string& output, std::size_t shards)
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
    testing::DriverRun RunIn(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::filesystem::create_directories(Work() / name);
        std::vector<std::string> withState = arguments;
        withState.insert(withState.end(), {"--rng-state", (Work() / name / "Ransu.ini").string()});
        return Run(withState);
    }
    static std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
    {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    // This tolvan-batch as its hints name it: by its absolute path, quoted.
    static std::string Self()
    {
        std::string quoted = std::filesystem::canonical(Driver).string();
        quoted.insert(quoted.begin(), '\'');
        quoted.push_back('\'');
        return quoted;
    }
    // Runs a shell command line in Work(), with the scratch TMPDIR.
    int Shell(const std::string& command)
    {
        tolvan::process::StartOptions options;
        options.workingDirectory = Work();
        options.environment = {{"TMPDIR", Temporary().string()}};
        const tolvan::process::Ending ending = tolvan::process::run("/bin/sh", {"-c", command}, options).ending;
        return ending.signalled ? -1 : ending.number;
    }
    // A plan of Calculation in Work()/plan, its state from the installed one.
    std::filesystem::path PlannedCalculation()
    {
        const auto plan = Run(With({"plan", (Work() / "plan").string()},
                                   With(Calculation, {"--rng-state", (Work() / "planned.ini").string()})));
        EXPECT_EQ(plan.ExitStatus, 0) << plan.Errors;
        // The hint runs as it stands: tolvan-batch need not be on PATH.
        EXPECT_NE(plan.Output.find("then:                        " + Self() + " merge '"), std::string::npos)
            << plan.Output;
        return Work() / "plan";
    }
    void RunAllShards(const std::filesystem::path& plan)
    {
        for (int k = 0; k < 15; ++k) {
            const auto shard = Run({"shard", plan.string(), std::to_string(k)});
            ASSERT_EQ(shard.ExitStatus, 0) << shard.Errors;
        }
    }
};

TEST_F(Shards, TheResultAndTheNextStateDoNotDependOnTheNumberOfEnginesAtOnce)
{
    const auto serial = RunIn("j1", With(Calculation, {"--jobs", "1"}));
    ASSERT_EQ(serial.ExitStatus, 0) << serial.Errors;
    for (const char* jobs : {"3", "15"}) {
        const auto parallel = RunIn(std::string("j") + jobs, With(Calculation, {"--jobs", jobs}));
        ASSERT_EQ(parallel.ExitStatus, 0) << parallel.Errors;
        EXPECT_EQ(parallel.Output, serial.Output) << "--jobs " << jobs;
        EXPECT_EQ(ReadWholeFile(Work() / (std::string("j") + jobs) / "Ransu.ini"),
                  ReadWholeFile(Work() / "j1" / "Ransu.ini"));
    }
    EXPECT_EQ(JsonNumber(serial.Output, "shards"), 15);
    EXPECT_EQ(JsonNumber(serial.Output, "histories_per_shard"), 2e4);
    EXPECT_GT(JsonNumber(serial.Output, "average_glandular_dose_stderr"), 0.0);
    ExpectShardValuesOfEveryError(serial.Output, 15);
    // The state written back is a new one; a second calculation goes on from it and
    // repeats none of the first one's shards.
    const std::string next = ReadWholeFile(Work() / "j1" / "Ransu.ini");
    EXPECT_NE(next, ReadWholeFile(DataFolder / "Ransu.ini"));
    const auto second = RunIn("j1", Calculation);
    ASSERT_EQ(second.ExitStatus, 0) << second.Errors;
    EXPECT_NE(JsonNumber(second.Output, "average_glandular_dose"), JsonNumber(serial.Output, "average_glandular_dose"));
    EXPECT_NE(ReadWholeFile(Work() / "j1" / "Ransu.ini"), next);
    EXPECT_TRUE(EntriesOf(Temporary()).empty());
}

TEST_F(Shards, OneShardIsTheSingleRunOnTheStartingStateAndWritesBackTheEnginesState)
{
    const auto single = RunIn("single", {"dose", "--histories", "1e5", "--shards", "1", "--json"});
    ASSERT_EQ(single.ExitStatus, 0) << single.Errors;
    const auto batch = RunIn("batch", {"dose", "--histories", "1e5", "--batches", "1", "--json"});
    ASSERT_EQ(batch.ExitStatus, 0) << batch.Errors;
    EXPECT_EQ(single.Output, batch.Output);
    EXPECT_EQ(ReadWholeFile(Work() / "single" / "Ransu.ini"), ReadWholeFile(Work() / "batch" / "Ransu.ini"));
}

TEST_F(Shards, APlanRunByGnuParallelMergesToTheLocalRunsOutputAndState)
{
    if (Shell("command -v parallel >/dev/null") != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    const auto local = RunIn("local", Calculation);
    ASSERT_EQ(local.ExitStatus, 0) << local.Errors;
    const std::filesystem::path plan = PlannedCalculation();
    // The plan advanced the state as the local run did, before any shard ran.
    EXPECT_EQ(ReadWholeFile(Work() / "planned.ini"), ReadWholeFile(Work() / "local" / "Ransu.ini"));
    EXPECT_EQ(EntriesOf(plan),
              (std::vector<std::string>{"Ransu.ini", "array.sbatch", "calculation", "commands", "logs", "merge.sbatch",
                                        "plan", "results"}));
    ASSERT_EQ(Shell("parallel --will-cite -j 4 < plan/commands"), 0);
    const auto merged = Run({"merge", plan.string()});
    ASSERT_EQ(merged.ExitStatus, 0) << merged.Errors;
    EXPECT_EQ(merged.Output, local.Output);
    EXPECT_TRUE(EntriesOf(Temporary()).empty());
}

TEST_F(Shards, TheMergeNamesMissingAndDamagedShardResultsAndRefusesAPartialPlanUnlessAsked)
{
    const std::filesystem::path plan = PlannedCalculation();
    RunAllShards(plan);
    const std::string complete = Run({"merge", plan.string()}).Output;
    ASSERT_FALSE(complete.empty());

    std::filesystem::remove(plan / "results" / "3.json");
    const std::string damaged = ReadWholeFile(plan / "results" / "7.json");
    writeWholeFile(plan / "results" / "7.json", damaged.substr(0, damaged.size() / 2));
    const auto refused = Run({"merge", plan.string()});
    EXPECT_EQ(refused.ExitStatus, 1);
    EXPECT_TRUE(refused.Output.empty());
    EXPECT_NE(refused.Errors.find("2 of 15 shard results cannot be merged"), std::string::npos) << refused.Errors;
    EXPECT_NE(refused.Errors.find("results/3.json: missing"), std::string::npos) << refused.Errors;
    EXPECT_NE(refused.Errors.find("results/7.json: damaged"), std::string::npos) << refused.Errors;
    EXPECT_NE(refused.Errors.find("Run those shards again (" + Self() + " shard '"), std::string::npos)
        << refused.Errors;
    EXPECT_NE(refused.Errors.find("for K in 3 7"), std::string::npos) << refused.Errors;

    const auto partial = Run({"merge", plan.string(), "--partial"});
    ASSERT_EQ(partial.ExitStatus, 0) << partial.Errors;
    EXPECT_EQ(JsonNumber(partial.Output, "shards"), 13);
    EXPECT_NE(partial.Errors.find("merging 13 shards"), std::string::npos) << partial.Errors;

    // A result of another plan is refused as such; the two shards run again alone
    // complete the plan to the same output.
    const auto other = Run(With({"plan", (Work() / "other").string()},
                                With(Calculation, {"--rng-state", (Work() / "other.ini").string()})));
    ASSERT_EQ(other.ExitStatus, 0) << other.Errors;
    ASSERT_EQ(Run({"shard", (Work() / "other").string(), "3"}).ExitStatus, 0);
    std::filesystem::copy_file(Work() / "other" / "results" / "3.json", plan / "results" / "3.json");
    const auto foreign = Run({"merge", plan.string()});
    EXPECT_EQ(foreign.ExitStatus, 1);
    EXPECT_NE(foreign.Errors.find("results/3.json: the result of another plan"), std::string::npos) << foreign.Errors;
    for (const char* k : {"3", "7"})
        ASSERT_EQ(Run({"shard", plan.string(), k}).ExitStatus, 0);
    EXPECT_EQ(Run({"merge", plan.string()}).Output, complete);

    const auto outside = Run({"shard", plan.string(), "15"});
    EXPECT_EQ(outside.ExitStatus, 2);
    EXPECT_NE(outside.Errors.find("the plan has the shards 0 to 14"), std::string::npos) << outside.Errors;
    EXPECT_EQ(Run({"plan", plan.string(), "dose"}).ExitStatus, 1);  // an existing folder

    writeWholeFile(plan / "calculation", ReadWholeFile(plan / "calculation") + "--kv\n27\n");
    const auto edited = Run({"merge", plan.string()});
    EXPECT_EQ(edited.ExitStatus, 1);
    EXPECT_NE(edited.Errors.find("the calculation or the starting state is not the one planned"), std::string::npos)
        << edited.Errors;
}

TEST_F(Shards, ATablesPlanMergesToTheTablesOfTheLocalRun)
{
    const std::vector<std::string> grid = {"tables", "--combinations", "MoRh",  "--thicknesses", "30", "--glandulars",
                                           "10,70",  "--kvs",          "26,32", "--histories",   "5e4"};
    std::filesystem::create_directories(Work() / "local");
    std::filesystem::create_directories(Work() / "merged");
    ASSERT_EQ(Run(With(grid, {"--out", (Work() / "local").string()})).ExitStatus, 0);
    const auto plan =
        Run(With({"plan", (Work() / "plan").string()}, With(grid, {"--out", (Work() / "merged").string()})));
    ASSERT_EQ(plan.ExitStatus, 0) << plan.Errors;
    EXPECT_NE(plan.Output.find("Planned 4 shards"), std::string::npos) << plan.Output;
    for (const char* k : {"0", "1", "2"})
        ASSERT_EQ(Run({"shard", (Work() / "plan").string(), k}).ExitStatus, 0);
    const auto incomplete = Run({"merge", (Work() / "plan").string(), "--partial"});
    EXPECT_EQ(incomplete.ExitStatus, 1);
    EXPECT_NE(incomplete.Errors.find("results/3.json: missing"), std::string::npos) << incomplete.Errors;
    EXPECT_TRUE(EntriesOf(Work() / "merged").empty());
    ASSERT_EQ(Run({"shard", (Work() / "plan").string(), "3"}).ExitStatus, 0);
    const auto merged = Run({"merge", (Work() / "plan").string()});
    ASSERT_EQ(merged.ExitStatus, 0) << merged.Errors;
    EXPECT_EQ(ReadWholeFile(Work() / "merged" / "MoRh.data"), ReadWholeFile(Work() / "local" / "MoRh.data"));
}

TEST_F(Shards, ATablePointInShardsIsTheirMeanWhateverTheNumberOfEnginesAtOnce)
{
    const std::vector<std::string> grid = {"tables", "--combinations", "W-Al",  "--thicknesses", "40",  "--glandulars",
                                           "30",     "--kvs",          "28,30", "--histories",   "6e4", "--shards",
                                           "3"};
    for (const char* jobs : {"1", "6"}) {
        std::filesystem::create_directories(Work() / jobs);
        const auto run = Run(With(grid, {"-j", jobs, "--out", (Work() / jobs).string()}));
        ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    }
    const std::string table = ReadWholeFile(Work() / "1" / "W-Al.data");
    EXPECT_EQ(ReadWholeFile(Work() / "6" / "W-Al.data"), table);
    std::filesystem::create_directories(Work() / "unsharded");
    ASSERT_EQ(Run(With(grid, {"--shards", "1", "--out", (Work() / "unsharded").string()})).ExitStatus, 0);
    EXPECT_NE(ReadWholeFile(Work() / "unsharded" / "W-Al.data"), table);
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
                                            TolvanEngine.string()};
    const auto serial = RunIn("j1", With(thick, {"--jobs", "1"}));
    ASSERT_EQ(serial.ExitStatus, 0) << serial.Errors;
    const auto parallel = RunIn("j3", With(thick, {"--jobs", "3"}));
    ASSERT_EQ(parallel.ExitStatus, 0) << parallel.Errors;
    EXPECT_EQ(parallel.Output, serial.Output);
    EXPECT_NE(serial.Output.find("\"engine\": \"tolvan-engine\""), std::string::npos) << serial.Output;
    ExpectShardValuesOfEveryError(serial.Output, 3);

    const auto plan = Run(
        With({"plan", (Work() / "plan").string()}, With(thick, {"--rng-state", (Work() / "planned.ini").string()})));
    ASSERT_EQ(plan.ExitStatus, 0) << plan.Errors;
    for (const char* k : {"0", "1", "2"})
        ASSERT_EQ(Run({"shard", (Work() / "plan").string(), k}).ExitStatus, 0);
    const auto merged = Run({"merge", (Work() / "plan").string()});
    ASSERT_EQ(merged.ExitStatus, 0) << merged.Errors;
    EXPECT_EQ(merged.Output, serial.Output);

    // The AGD is that of the summed sums, near the mean of the shards' but not it.
    const double agd = JsonNumber(serial.Output, "average_glandular_dose");
    const tolvan::json::Json report = tolvan::json::parse(serial.Output);
    const tolvan::json::Json& shardAgds = tolvan::json::array(
        tolvan::json::member(tolvan::json::member(report, "shard_values"), "average_glandular_dose"), "shard_values");
    ASSERT_EQ(shardAgds.size(), 3u);
    const double mean = (shardAgds[0].get<double>() + shardAgds[1].get<double>() + shardAgds[2].get<double>()) / 3;
    EXPECT_NEAR(agd / mean, 1.0, 0.01);
    EXPECT_NE(agd, mean);

    // One shard's sums give back that shard's own doses exactly.
    std::filesystem::remove(Work() / "plan" / "results" / "1.json");
    std::filesystem::remove(Work() / "plan" / "results" / "2.json");
    const auto one = Run({"merge", (Work() / "plan").string(), "--partial"});
    ASSERT_EQ(one.ExitStatus, 0) << one.Errors;
    EXPECT_EQ(JsonNumber(one.Output, "average_glandular_dose"), shardAgds[0].get<double>());
}

}  // namespace
}  // namespace batch
