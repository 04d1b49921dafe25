// The pieces of a sharded calculation: the shard count, the shards' generator states,
// the ratio of sums, and the shard result file read back exactly or refused.

#include "tolvan/dose/batch_statistics.hpp"
#include "tolvan/dose/generator_state.hpp"
#include "tolvan/dose/plan_folder.hpp"
#include "tolvan/dose/shard_result.hpp"
#include "tolvan/dose/shard_runner.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"
#include "tolvan/process/child_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace tolvan::dose {
namespace {

using tolvan::exchange::writeWholeFile;

TEST(DefaultShardCount, IsTheLargestDivisorOf120LeavingAMillionHistoriesEach)
{
    const struct {
        double histories;
        std::size_t shards;
    } cases[] = {{1, 1},    {1.999e6, 1}, {2e6, 2},    {7.9e6, 6},   {1e7, 10},
                 {1e8, 60}, {1.2e8, 120}, {1e10, 120}, {2.39e8, 120}};
    for (const auto& c : cases)
        EXPECT_EQ(defaultShardCount(c.histories), c.shards) << c.histories;
}

// A starting state in a file: words 1 ... 55 (or as given), lag index 24, out index 55.
std::filesystem::path writeStateFile(const tolvan::testing::ScratchFolder& folder, const std::string& name,
                                     int firstWord = 1, const std::string& lineEnd = "\r\n")
{
    std::string text;
    for (int word = firstWord; word < firstWord + 55; ++word) {
        const std::string number = std::to_string(word);
        text += std::string(6 - number.size(), ' ') + number + lineEnd;
    }
    text += "    24" + lineEnd + "    55" + lineEnd;
    writeWholeFile(folder.path() / name, text);
    return folder.path() / name;
}

TEST(ShardState, EachTagAndStartingStateGivesAStateOfItsOwnWithTheStartingIndexPair)
{
    const tolvan::testing::ScratchFolder folder;
    const auto start = writeStateFile(folder, "start.ini");
    std::set<std::string> states;
    for (int k = 0; k < 120; ++k)
        states.insert(shardState(start, std::to_string(k)));
    states.insert(shardState(start, nextStateTag));
    states.insert(shardState(writeStateFile(folder, "other.ini", 2), "0"));
    EXPECT_EQ(states.size(), 122u);
    const std::string first = shardState(start, "0");
    EXPECT_EQ(first.substr(55 * 8), "    24\r\n    55\r\n");
    // The words and indices count, not how the file spells them.
    EXPECT_EQ(shardState(writeStateFile(folder, "lf.ini", 1, "\n"), "0"), first);
    EXPECT_THROW(shardState(folder.path() / "missing.ini", "0"), tolvan::engine::InputError);
}

TEST(ShardInput, GivesEachShardAndEachNamedCalculationAStateOfItsOwn)
{
    const tolvan::testing::ScratchFolder folder;
    const auto start = writeStateFile(folder, "start.ini");
    JobInputs run;
    run.histories = 1e6;
    const JobInputs alone = shardInput(run, start, 0, 1);
    EXPECT_EQ(alone.histories, 1e6);
    EXPECT_EQ(alone.generatorState, tolvan::format::ReadWholeFile(start));
    EXPECT_EQ(shardInput(run, start, 2, 12).generatorState, shardState(start, "2"));
    std::set<std::string> states{alone.generatorState, shardInput(run, start, 2, 12).generatorState};
    for (const char* name : {"exposure 1", "exposure 2"}) {
        states.insert(shardInput(run, start, 0, 1, name).generatorState);
        states.insert(shardInput(run, start, 2, 12, name).generatorState);
    }
    EXPECT_EQ(states.size(), 6u);
}

TEST(RatioOfSums, IsTheRatioOfTheTotalsWithTheDeltaMethodsError)
{
    // Numerators 2, 4, 6 over denominators 1, 2, 3: every run has the ratio 2, no spread.
    const MeanAndError exact = ratioOfSums({{2, 1}, {4, 2}, {6, 3}});
    EXPECT_DOUBLE_EQ(exact.mean, 2.0);
    EXPECT_DOUBLE_EQ(exact.standardError, 0.0);
    // 1/1 and 3/1: ratio 2; residuals -1 and 1; sqrt(2 / 2) / 1 = 1.
    const MeanAndError spread = ratioOfSums({{1, 1}, {3, 1}});
    EXPECT_DOUBLE_EQ(spread.mean, 2.0);
    EXPECT_DOUBLE_EQ(spread.standardError, 1.0);
    // Where the mean of the ratios is biased: 1/1 and 9/3 give the ratio 10/4.
    EXPECT_DOUBLE_EQ(ratioOfSums({{1, 1}, {9, 3}}).mean, 2.5);
    EXPECT_TRUE(std::isnan(ratioOfSums({{1, 1}}).standardError));
}

ShardResult sample()
{
    ShardResult result;
    result.plan = "0123456789abcdef";
    result.index = 4;
    result.shards = 12;
    result.histories = 8.333e6;
    result.result.AirKerma = 2.4e-5 / 3.0;
    result.result.ReferenceDose = 0.1 + 0.2;
    result.result.MaxGlandularDose = std::nextafter(0.54, 1.0);
    result.result.AverageGlandularDose = 1.0 / 7.0;
    for (std::size_t r = 0; r < result.result.Rows.size(); ++r) {
        for (std::size_t f = 0; f < result.result.Rows[r].size(); ++f)
            result.result.Rows[r][f] = std::sqrt(r + 0.1 * f);
    }
    result.sums["average_glandular_dose"] = {1e-3 / 3.0, 7e-3};
    return result;
}

TEST(ShardResultFile, ReadsBackEveryNumberExactly)
{
    const tolvan::testing::ScratchFolder folder;
    const ShardResult written = sample();
    writeWholeFile(folder.path() / "4.json", shardResultJson(written));
    const ShardResult read = readShardResult(folder.path() / "4.json", written.plan, 4, 12);
    EXPECT_EQ(read.histories, written.histories);
    EXPECT_EQ(read.result.AirKerma, written.result.AirKerma);
    EXPECT_EQ(read.result.ReferenceDose, written.result.ReferenceDose);
    EXPECT_EQ(read.result.MaxGlandularDose, written.result.MaxGlandularDose);
    EXPECT_EQ(read.result.AverageGlandularDose, written.result.AverageGlandularDose);
    EXPECT_EQ(read.result.Rows, written.result.Rows);
    ASSERT_EQ(read.sums.size(), 1u);
    EXPECT_EQ(read.sums.at("average_glandular_dose").numerator, 1e-3 / 3.0);
    EXPECT_EQ(read.sums.at("average_glandular_dose").denominator, 7e-3);
    EXPECT_EQ(read.engine, "sub_Tolvan_6");
}

TEST(ShardResultFile, RefusesMissingDamagedAndForeignResultsNamingTheFile)
{
    const tolvan::testing::ScratchFolder folder;
    const std::string text = shardResultJson(sample());
    const auto file = folder.path() / "4.json";
    const auto refusal = [&](const std::string& content, const std::string& plan = "0123456789abcdef",
                             std::size_t index = 4) {
        writeWholeFile(file, content);
        try {
            readShardResult(file, plan, index, 12);
        } catch (const ShardResultError& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    const std::string name = file.string() + ": ";
    EXPECT_EQ(refusal(text.substr(0, text.size() / 2)).rfind(name + "damaged (not valid JSON", 0), 0u);
    EXPECT_EQ(refusal(""), name + "damaged (not valid JSON at character 1: the text ends where a value should be)");
    EXPECT_EQ(refusal("{\"format\": \"something else\"}"), name + "damaged (not a shard result)");
    std::string noRows = text;
    noRows.replace(noRows.find("depth_dose_rows"), 5, "xxxxx");
    EXPECT_EQ(refusal(noRows), name + "damaged (\"depth_dose_rows\" is missing)");
    std::string notANumber = text;
    notANumber.replace(notANumber.find("0.30000000000000004"), 19, "\"x\"");
    EXPECT_NE(refusal(notANumber).find("max_surface_dose: not a number"), std::string::npos) << refusal(notANumber);
    EXPECT_EQ(refusal(text, "fedcba9876543210"), name + "the result of another plan");
    EXPECT_EQ(refusal(text, "0123456789abcdef", 5), name + "the result of shard 4 of 12, not of shard 5 of 12");
    std::filesystem::remove(file);
    EXPECT_THROW(readShardResult(file, "", 0, 1), ShardResultError);
}

TEST(PlanFolder, TheSlurmArrayOfAThousandTasksRunsEveryShardOnce)
{
    const tolvan::testing::ScratchFolder folder;
    // The program, the shell's own echo, prints each shard's command line instead of
    // running it; the tasks run in subshells of one shell, one after another.
    const Plan plan =
        writePlanFolder(folder.path() / "p", {"dose", "--shards", "1500"}, std::string("state"), 1500, "echo", [] {});
    const std::string script = tolvan::format::ReadWholeFile(plan.folder / "array.sbatch");
    EXPECT_NE(script.find("#SBATCH --array=0-999\n"), std::string::npos) << script;
    EXPECT_NE(script.find("#SBATCH --output=" + (plan.folder / "logs").string() + "/shards-%A_%a.out\n"),
              std::string::npos);
    const auto printed = folder.path() / "printed";
    const std::string command = "cd '" + folder.path().string() +
        "' && for t in $(seq 0 999); do (SLURM_ARRAY_TASK_ID=$t; . p/array.sbatch) || exit 1; done > '" +
        printed.string() + "'";
    ASSERT_TRUE(tolvan::process::run("/bin/sh", {"-c", command}).ending.succeeded());
    std::istringstream lines(tolvan::format::ReadWholeFile(printed));
    std::vector<int> runs(1500, 0);
    for (std::string word, path, index, quiet; lines >> word >> path >> index >> quiet;)
        ++runs.at(std::stoul(index));
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 1500);
    std::string commands = tolvan::format::ReadWholeFile(plan.folder / "commands");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), '\n'), 1500);
    EXPECT_EQ(commands.substr(0, commands.find('\n')), "'echo' shard '" + plan.folder.string() + "' 0 --quiet");

    // A folder that an #SBATCH line cannot name leaves Slurm's output where Slurm puts it;
    // an existing folder is refused.
    const Plan blank = writePlanFolder(folder.path() / "a plan", {"dose"}, std::string("state"), 2, "/bin/echo", [] {});
    EXPECT_EQ(tolvan::format::ReadWholeFile(blank.folder / "array.sbatch").find("#SBATCH --output"), std::string::npos);
    EXPECT_THROW(writePlanFolder(folder.path() / "p", {"dose"}, std::nullopt, 2, "/bin/echo", [] {}), PlanError);
    // A plan whose placing fails leaves nothing behind.
    EXPECT_THROW(writePlanFolder(folder.path() / "q", {"dose"}, std::nullopt, 2, "/bin/echo",
                                 [] { throw std::runtime_error("the state could not be written"); }),
                 std::runtime_error);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);  // p, "a plan", printed
}

}  // namespace
}  // namespace tolvan::dose
