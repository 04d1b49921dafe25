// An audit planned as shards, as a region's archive is computed on many machines: the
// plan, its shards run by a shell as GNU parallel would, and the merge, which gives the
// audit that runs here; a merge with a shard missing is refused naming it.

#include "driver_process.hpp"
#include "mixed_folder.hpp"

#include "tolvan/audit/audit_plan.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

namespace tolvan::audit {
namespace {

namespace fs = std::filesystem;
using tolvan::dose::testing::runDriver;

class PlannedAudit : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"exams", "work", "tmp"})
            fs::create_directories(scratch_.path() / name);
        testing::writeMixedFolder(scratch_.path() / "exams");
    }
    tolvan::dose::testing::DriverRun Run(std::vector<std::string> arguments)
    {
        return runDriver(TOLVAN_BATCH_PATH, arguments, scratch_.path() / "work", scratch_.path() / "tmp");
    }
    std::vector<std::string> audit(const std::string& out, const std::string& cache)
    {
        return {"audit",
                (scratch_.path() / "exams").string(),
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
    fs::path work() const { return scratch_.path() / "work"; }
    tolvan::testing::ScratchFolder scratch_;
};

TEST_F(PlannedAudit, ItsShardsAndMergeGiveTheAuditThatRunsHere)
{
    std::vector<std::string> plan{"plan", "p"};
    const std::vector<std::string> auditArguments = audit("planned", "shared-cache");
    plan.insert(plan.end(), auditArguments.begin(), auditArguments.end());
    const auto planned = Run(plan);
    ASSERT_EQ(planned.exitStatus, 0) << planned.errors;
    // Five computed exposures, each matched to its recorded HVL and as modelled.
    EXPECT_NE(planned.output.find("Planned 10 shards"), std::string::npos) << planned.output;
    // Nothing is computed or written but the plan.
    EXPECT_FALSE(fs::exists(work() / "planned"));
    EXPECT_FALSE(fs::exists(work() / "shared-cache" / "dose-factors"));

    // The shards through GNU parallel, as on a machine of the region's; then shard 2 lost:
    // the merge names it and writes nothing.
    const auto shards = tolvan::dose::testing::runDriver(
        "/bin/sh",
        {"-c", "parallel --will-cite -j 3 < " + tolvan::dose::shellQuoted((work() / "p" / "commands").string())},
        work(), scratch_.path() / "tmp");
    ASSERT_EQ(shards.exitStatus, 0) << shards.errors;
    fs::remove(work() / "p" / "results" / "2.json");
    const auto early = Run({"merge", "p"});
    EXPECT_EQ(early.exitStatus, 1);
    EXPECT_NE(early.errors.find("1 of 10 exposures are not computed"), std::string::npos) << early.errors;
    EXPECT_NE(early.errors.find("results/2.json: missing"), std::string::npos) << early.errors;
    EXPECT_NE(early.errors.find("K for K in 2)"), std::string::npos) << early.errors;
    EXPECT_FALSE(fs::exists(work() / "planned"));

    const auto again = Run({"shard", "p", "2", "--quiet"});
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    const auto merged = Run({"merge", "p"});
    ASSERT_EQ(merged.exitStatus, 0) << merged.errors;
    EXPECT_NE(merged.output.find("10 distinct exposures: 0 computed, 10 from the cache"), std::string::npos)
        << merged.output;

    // The audit run here from an empty cache: the same rows, to the last digit.
    const auto here = Run(audit("here", "own-cache"));
    ASSERT_EQ(here.exitStatus, 0) << here.errors;
    EXPECT_EQ(tolvan::format::ReadWholeFile(work() / "planned" / "exposures.csv"),
              tolvan::format::ReadWholeFile(work() / "here" / "exposures.csv"));

    // Planned again: the cache holds everything, no plan is needed.
    std::vector<std::string> replan{"plan", "p2"};
    const std::vector<std::string> audit2 = audit("planned2", "shared-cache");
    replan.insert(replan.end(), audit2.begin(), audit2.end());
    const auto nothing = Run(replan);
    ASSERT_EQ(nothing.exitStatus, 0) << nothing.errors;
    EXPECT_NE(nothing.output.find("Nothing to plan"), std::string::npos) << nothing.output;
    EXPECT_FALSE(fs::exists(work() / "p2"));
}

TEST(PlannedExposures, ReadBackAsThemselves)
{
    ExposureKey sweep;
    sweep.target = "TUNGSTEN";
    sweep.filters = {{"ALUMINUM", 0.7}};
    sweep.kv = 31;
    sweep.thicknessMm = 61;
    sweep.glandularPercent = 17;
    sweep.sidMm = 700;
    sweep.gapMm = 25;
    sweep.shellMm = 5;
    sweep.pulses = {{30.5, 0.5}, {31.5, 0.5}};
    sweep.projections = 15;
    sweep.sweepDeg = 15;
    sweep.matchHvlMm = 0.61;
    ExposureKey stereo = sweep;
    stereo.projections = 1;
    stereo.sweepDeg = 0;
    stereo.tubeAngleDeg = 15;
    stereo.pulses.clear();
    const std::vector<ExposureKey> keys = exposureKeysFromJson(exposureKeysJson({sweep, stereo}), "test");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].text(), sweep.text());
    EXPECT_EQ(keys[1].text(), stereo.text());
    // An exposure whose fields no longer give its text is another program's: refused.
    std::string edited = exposureKeysJson({sweep});
    edited.replace(edited.find("\"kv\": 31"), 8, "\"kv\": 32");
    EXPECT_THROW(exposureKeysFromJson(edited, "test"), tolvan::dose::PlanError);
    EXPECT_THROW(exposureKeysFromJson("[{\"target\": 1}]", "test"), tolvan::dose::PlanError);
}

}  // namespace
}  // namespace tolvan::audit
