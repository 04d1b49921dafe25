// An audit planned as shards, as a region's archive is computed on many machines: the
// plan, its shards run by a shell as GNU parallel would, and the merge, which gives the
// audit that runs here; a merge with a shard missing is refused naming it.

#include "driver_process.hpp"
#include "mixed_folder.hpp"

#include "tolvan/audit/audit_plan.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

namespace audit {
namespace {

namespace fs = std::filesystem;
using batch::testing::RunDriver;

class PlannedAudit : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"exams", "work", "tmp"})
            fs::create_directories(scratch.path() / name);
        testing::WriteMixedFolder(scratch.path() / "exams");
    }
    batch::testing::DriverRun Run(std::vector<std::string> arguments)
    {
        return RunDriver(TOLVAN_BATCH_PATH, arguments, scratch.path() / "work", scratch.path() / "tmp");
    }
    std::vector<std::string> Audit(const std::string& out, const std::string& cache)
    {
        return {"audit",
                (scratch.path() / "exams").string(),
                "--out",
                out,
                "--cache",
                cache,
                "--histories",
                "40000",
                "--shards",
                "2",
                "--target-error",
                "100",
                "--quiet",
                "-j",
                "2"};
    }
    fs::path Work() const { return scratch.path() / "work"; }
    tolvan::testing::ScratchFolder scratch;
};

TEST_F(PlannedAudit, ItsShardsAndMergeGiveTheAuditThatRunsHere)
{
    std::vector<std::string> plan{"plan", "p"};
    const std::vector<std::string> auditArguments = Audit("planned", "shared-cache");
    plan.insert(plan.end(), auditArguments.begin(), auditArguments.end());
    const auto planned = Run(plan);
    ASSERT_EQ(planned.ExitStatus, 0) << planned.Errors;
    // Five computed exposures, each matched to its recorded HVL and as modelled.
    EXPECT_NE(planned.Output.find("Planned 10 shards"), std::string::npos) << planned.Output;
    // Nothing is computed or written but the plan.
    EXPECT_FALSE(fs::exists(Work() / "planned"));
    EXPECT_FALSE(fs::exists(Work() / "shared-cache" / "dose-factors"));

    // The shards through GNU parallel, as on a machine of the region's; then shard 2 lost:
    // the merge names it and writes nothing.
    const auto shards = batch::testing::RunDriver(
        "/bin/sh", {"-c", "parallel --will-cite -j 3 < " + batch::ShellQuoted((Work() / "p" / "commands").string())},
        Work(), scratch.path() / "tmp");
    ASSERT_EQ(shards.ExitStatus, 0) << shards.Errors;
    fs::remove(Work() / "p" / "results" / "2.json");
    const auto early = Run({"merge", "p"});
    EXPECT_EQ(early.ExitStatus, 1);
    EXPECT_NE(early.Errors.find("1 of 10 exposures are not computed"), std::string::npos) << early.Errors;
    EXPECT_NE(early.Errors.find("results/2.json: missing"), std::string::npos) << early.Errors;
    EXPECT_NE(early.Errors.find("K for K in 2)"), std::string::npos) << early.Errors;
    EXPECT_FALSE(fs::exists(Work() / "planned"));

    const auto again = Run({"shard", "p", "2", "--quiet"});
    ASSERT_EQ(again.ExitStatus, 0) << again.Errors;
    const auto merged = Run({"merge", "p"});
    ASSERT_EQ(merged.ExitStatus, 0) << merged.Errors;
    EXPECT_NE(merged.Output.find("10 distinct exposures: 0 computed, 10 from the cache"), std::string::npos)
        << merged.Output;

    // The audit run here from an empty cache: the same rows, to the last digit.
    const auto here = Run(Audit("here", "own-cache"));
    ASSERT_EQ(here.ExitStatus, 0) << here.Errors;
    EXPECT_EQ(tolvan::format::ReadWholeFile(Work() / "planned" / "exposures.csv"),
              tolvan::format::ReadWholeFile(Work() / "here" / "exposures.csv"));

    // Planned again: the cache holds everything, no plan is needed.
    std::vector<std::string> replan{"plan", "p2"};
    const std::vector<std::string> audit2 = Audit("planned2", "shared-cache");
    replan.insert(replan.end(), audit2.begin(), audit2.end());
    const auto nothing = Run(replan);
    ASSERT_EQ(nothing.ExitStatus, 0) << nothing.Errors;
    EXPECT_NE(nothing.Output.find("Nothing to plan"), std::string::npos) << nothing.Output;
    EXPECT_FALSE(fs::exists(Work() / "p2"));
}

TEST(PlannedExposures, ReadBackAsThemselves)
{
    ExposureKey sweep;
    sweep.Target = "TUNGSTEN";
    sweep.Filters = {{"ALUMINUM", 0.7}};
    sweep.Kv = 31;
    sweep.ThicknessMm = 61;
    sweep.GlandularPercent = 17;
    sweep.SidMm = 700;
    sweep.GapMm = 25;
    sweep.ShellMm = 5;
    sweep.Pulses = {{30.5, 0.5}, {31.5, 0.5}};
    sweep.Projections = 15;
    sweep.SweepDeg = 15;
    sweep.MatchHvlMm = 0.61;
    ExposureKey stereo = sweep;
    stereo.Projections = 1;
    stereo.SweepDeg = 0;
    stereo.TubeAngleDeg = 15;
    stereo.Pulses.clear();
    const std::vector<ExposureKey> keys = ExposureKeysFromJson(ExposureKeysJson({sweep, stereo}), "test");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].Text(), sweep.Text());
    EXPECT_EQ(keys[1].Text(), stereo.Text());
    // An exposure whose fields no longer give its text is another program's: refused.
    std::string edited = ExposureKeysJson({sweep});
    edited.replace(edited.find("\"kv\": 31"), 8, "\"kv\": 32");
    EXPECT_THROW(ExposureKeysFromJson(edited, "test"), batch::PlanError);
    EXPECT_THROW(ExposureKeysFromJson("[{\"target\": 1}]", "test"), batch::PlanError);
}

}  // namespace
}  // namespace audit
