// tolvan-batch dose --scene with the real tolvan-engine: Dance's breast from its example file,
// the scene options against a scene file, and a scene file's refusal naming its line.

#include "driver_process.hpp"
#include "tolvan/json/json.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tolvan::dose {
namespace {

using testing::runDriver;

const std::filesystem::path driver = TOLVAN_BATCH_PATH;
const std::filesystem::path dataFolder = TOLVAN_DATA_DIR;
const std::filesystem::path tolvanEngine = TOLVAN_ENGINE_PROGRAM_PATH;
const std::filesystem::path examples = TOLVAN_EXAMPLES_DIR;

std::vector<std::string> withInstallation(std::vector<std::string> arguments)
{
    for (const std::string& a :
         std::vector<std::string>{"--data-dir", dataFolder.string(), "--tolvan-engine", tolvanEngine.string()})
        arguments.push_back(a);
    return arguments;
}

TEST(RealSceneEngine, DancesBreastGivesAPlausibleGlandularDosePerIncidentAirKerma)
{
    tolvan::testing::ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "work");
    std::filesystem::create_directories(scratch.path() / "tmp");
    const auto run = runDriver(driver,
                               withInstallation({"dose", "--scene", (examples / "dance-breast.scene").string(), "--kv",
                                                 "28", "--histories", "2e4", "--seed", "1", "--json"}),
                               scratch.path() / "work", scratch.path() / "tmp");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const tolvan::json::Json report = tolvan::json::parse(run.output);
    using tolvan::json::member;
    const double agd = tolvan::json::number(
        member(member(member(report, "per_incident_air_kerma"), "glandular_tissue_average_dose"), "mean"), "mean");
    // Dance's g for 50 mm at HVL 0.28 ... 0.31 mm Al lies near 0.16.
    EXPECT_GT(agd, 0.12);
    EXPECT_LT(agd, 0.22);
    EXPECT_TRUE(report.contains("hvl_mm_al"));
}

TEST(RealSceneEngine, RefusesWhatCannotBeRun)
{
    tolvan::testing::ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "work");
    std::filesystem::create_directories(scratch.path() / "tmp");
    const std::filesystem::path broken = scratch.path() / "broken.scene";
    std::ofstream(broken) << "tolvan scene 1\nbreast semicircle\nradius_mm 100\nthickness_mm 20\nskin_mm 10\n";
    const std::filesystem::path unordered = scratch.path() / "unordered.scene";
    std::ofstream(unordered) << "tolvan scene 1\nbreast semicircle\nradius_mm 100\nthickness_mm 20\nskin_mm 2\n"
                                "angles_deg 5 -5\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    };
    const Case cases[] = {
        {{"dose", "--scene", (examples / "dance-breast.scene").string(), "--radius", "80"},
         "--scene: the scene file describes the breast"},
        {{"dose", "--scene", broken.string()}, "broken.scene, line 5: breast: the outer layer"},
        {{"dose", "--breast", "semicircle", "--radius", "20"}, "--radius 20"},
        {{"dose", "--scene", (examples / "tg195-case3-16.8kev-15deg.scene").string(), "--axis-height", "700"},
         "--axis-height: an axis height of 700 mm: the axis must lie from 0 mm (the image plane) up to below the "
         "focal spot at 660 mm"},
        {{"dose", "--scene", unordered.string()},
         "unordered.scene, line 6: angle 2 (-5°) does not follow angle 1 (5°): the angles must increase"},
    };
    for (const Case& c : cases) {
        const auto run =
            runDriver(driver, withInstallation(c.arguments), scratch.path() / "work", scratch.path() / "tmp");
        EXPECT_NE(run.exitStatus, 0);
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_TRUE(run.output.empty()) << run.output;
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "work" / "Ransu.ini"));  // nothing written
    }
}

TEST(RealSceneEngine, ASweepRunsInShardsAndGivesEachProjection)
{
    tolvan::testing::ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "work");
    std::filesystem::create_directories(scratch.path() / "tmp");
    const auto run = runDriver(driver,
                               withInstallation({"dose", "--breast", "semicircle", "--projections", "5", "--arc", "10",
                                                 "--histories", "3e4", "--shards", "3", "--seed", "1", "--json"}),
                               scratch.path() / "work", scratch.path() / "tmp");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const tolvan::json::Json report = tolvan::json::parse(run.output);
    using tolvan::json::member;
    EXPECT_EQ(tolvan::json::number(member(report, "histories"), "histories"), 30000);
    EXPECT_EQ(tolvan::json::number(member(report, "shards"), "shards"), 3);
    std::vector<double> angles;
    long histories = 0;
    for (const tolvan::json::Json& projection :
         tolvan::json::array(member(member(report, "sweep"), "projections"), "projections")) {
        angles.push_back(tolvan::json::number(member(projection, "angle_deg"), "angle_deg"));
        histories += static_cast<long>(tolvan::json::number(member(projection, "histories"), "histories"));
    }
    EXPECT_EQ(angles, (std::vector<double>{-10, -5, 0, 5, 10}));
    EXPECT_EQ(histories, 30000);  // the projections' histories are the sweep's, no more
}

TEST(RealSceneEngine, APlannedSweepMergesToWhatDoseGivesAndKeepsItsSceneFile)
{
    tolvan::testing::ScratchFolder scratch;
    const std::filesystem::path work = scratch.path() / "work", tmp = scratch.path() / "tmp";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(tmp);
    const std::filesystem::path scene = scratch.path() / "case3.scene";
    std::filesystem::copy_file(examples / "tg195-case3-16.8kev-15deg.scene", scene);
    std::filesystem::copy_file(dataFolder / "Ransu.ini", scratch.path() / "a.ini");
    std::filesystem::copy_file(dataFolder / "Ransu.ini", scratch.path() / "b.ini");
    const std::vector<std::string> calculation{"--scene", scene.string(), "--angles", "-15,0,15", "--histories",
                                               "3e4",     "--shards",     "3",        "--quiet"};
    const auto with = [&](std::vector<std::string> head, const std::string& state) {
        head.insert(head.end(), calculation.begin(), calculation.end());
        head.insert(head.end(), {"--rng-state", state});
        return withInstallation(head);
    };
    const auto dose = runDriver(driver, with({"dose"}, (scratch.path() / "a.ini").string()), work, tmp);
    ASSERT_EQ(dose.exitStatus, 0) << dose.errors;
    const std::string plan = (scratch.path() / "p").string();
    ASSERT_EQ(
        runDriver(driver, with({"plan", plan, "dose"}, (scratch.path() / "b.ini").string()), work, tmp).exitStatus, 0);
    for (const char* k : {"0", "1", "2"}) {
        const auto shard = runDriver(driver, withInstallation({"shard", plan, k, "--quiet"}), work, tmp);
        ASSERT_EQ(shard.exitStatus, 0) << shard.errors;
    }
    const auto merged = runDriver(driver, withInstallation({"merge", plan}), work, tmp);
    ASSERT_EQ(merged.exitStatus, 0) << merged.errors;
    EXPECT_EQ(merged.output, dose.output);  // the same shards, the same states, the same sums
    EXPECT_NE(merged.output.find("3 projections from -15 to 15"), std::string::npos) << merged.output;

    std::ofstream(scene, std::ios::app) << "# changed after the plan\n";
    const auto changed = runDriver(driver, withInstallation({"shard", plan, "0"}), work, tmp);
    EXPECT_NE(changed.exitStatus, 0);
    EXPECT_NE(changed.errors.find("changed since the plan was made"), std::string::npos) << changed.errors;
}

}  // namespace
}  // namespace tolvan::dose
