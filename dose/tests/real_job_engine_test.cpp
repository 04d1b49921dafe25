// tolvan-batch with the real tolvan-engine: a thick phantom with a shell at the unit's
// distances, the keys of its report and the depth dose of every layer.

#include "driver_process.hpp"
#include "real_engine_fixture.hpp"

#include "tolvan/format/whole_file.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvan::dose {
namespace {

using testing::entriesOf;
using testing::runDriver;

const std::filesystem::path driver = TOLVAN_BATCH_PATH;
const std::filesystem::path dataFolder = TOLVAN_DATA_DIR;
const std::filesystem::path tolvanEngine = TOLVAN_ENGINE_PROGRAM_PATH;

TEST(RealTolvanEngine, AThickPhantomWithAShellGivesPlausibleDosesPerBothAirKermas)
{
    tolvan::testing::ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "work");
    std::filesystem::create_directories(scratch.path() / "tmp");
    const auto run = runDriver(driver,
                               {"dose",
                                "--thickness",
                                "80",
                                "--glandular",
                                "23",
                                "--shell",
                                "5",
                                "--sid",
                                "70",
                                "--gap",
                                "15",
                                "--histories",
                                "1e5",
                                "--json",
                                "--pdd",
                                "--data-dir",
                                dataFolder.string(),
                                "--tolvan-engine",
                                tolvanEngine.string(),
                                "--quiet"},
                               scratch.path() / "work", scratch.path() / "tmp");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("\"engine\": \"tolvan-engine\""), std::string::npos) << run.output;
    EXPECT_EQ(jsonNumber(run.output, "layers", "geometry"), 80);
    const double agd = jsonNumber(run.output, "average_glandular_dose");
    const std::size_t incident = run.output.find("\"per_incident_air_kerma\"");
    ASSERT_NE(incident, std::string::npos) << run.output;
    const double incidentAgd = jsonNumber(run.output, "average_glandular_dose", "per_incident_air_kerma");
    const double glandularTissue = jsonNumber(run.output, "glandular_tissue_average_dose", "per_incident_air_kerma");
    EXPECT_GT(agd, 0.0);
    EXPECT_LT(agd, 0.5);
    // The upper surface lies 70 - 1.5 - 8 = 60.5 cm from the focal spot: nearly where the
    // 60-cm reference is, so the two references differ by little.
    EXPECT_NEAR(incidentAgd / agd, 1.0, 0.1);
    // The protocols' glandular-tissue dose of a 23 % mixture lies well above its own.
    EXPECT_GT(glandularTissue / incidentAgd, 1.2);
    EXPECT_LT(glandularTissue / incidentAgd, 1.6);
    // The depth dose down to layer 80.
    EXPECT_NE(run.output.find("[80, "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[81, "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "work" / "Ransu.ini"));
    EXPECT_TRUE(entriesOf(scratch.path() / "tmp").empty());
}

// The beams of today's units through the real engine: a Rh/Rh beam, the copper-filtered
// high-energy beam of contrast-enhanced mammography and a W/Rh beam matched to its unit's
// HVL. The harder the beam, the more of it reaches the glandular tissue deep in the breast.
TEST(RealTolvanEngine, TodaysBeamsRunAndHarderBeamsGiveMoreDosePerIncidentAirKerma)
{
    struct Beam {
        std::vector<std::string> options;
        double lowestHvl, highestHvl;
    };
    const Beam beams[] = {{{"--target", "rh", "--kv", "29", "--mo", "0", "--rh", "0.025"}, 0.38, 0.42},
                          {{"--target", "w", "--kv", "28", "--rh", "0.05", "--match-hvl", "0.535"}, 0.533, 0.537},
                          {{"--target", "w", "--kv", "49", "--rh", "0", "--cu", "0.3"}, 3.0, 3.7}};
    double previous = 0.0;
    for (const Beam& beam : beams) {
        tolvan::testing::ScratchFolder scratch;
        std::filesystem::create_directories(scratch.path() / "work");
        std::filesystem::create_directories(scratch.path() / "tmp");
        std::vector<std::string> arguments = {"dose",
                                              "--histories",
                                              "1e5",
                                              "--json",
                                              "--data-dir",
                                              dataFolder.string(),
                                              "--tolvan-engine",
                                              tolvanEngine.string(),
                                              "--quiet"};
        arguments.insert(arguments.end(), beam.options.begin(), beam.options.end());
        const auto run = runDriver(driver, arguments, scratch.path() / "work", scratch.path() / "tmp");
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        const double hvl = jsonNumber(run.output, "hvl_mm_al");
        EXPECT_GE(hvl, beam.lowestHvl) << run.output;
        EXPECT_LE(hvl, beam.highestHvl) << run.output;
        const double agd = jsonNumber(run.output, "glandular_tissue_average_dose", "per_incident_air_kerma");
        EXPECT_GT(agd, previous) << beam.options[1] << " " << beam.options[3];
        previous = agd;
    }
}

// The classic configuration runs tolvan-engine, which gives the doses per incident air
// kerma there too; with --sub-tolvan-6, sub_Tolvan_6, which scores none.
TEST(RealTolvanEngine, TheClassicConfigurationGivesTheDosesPerIncidentAirKerma)
{
    tolvan::testing::ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "work");
    std::filesystem::create_directories(scratch.path() / "tmp");
    const auto dose = [&](const std::vector<std::string>& more) {
        std::vector<std::string> arguments = {"dose",
                                              "--thickness",
                                              "45",
                                              "--glandular",
                                              "30",
                                              "--histories",
                                              "1e5",
                                              "--json",
                                              "--data-dir",
                                              dataFolder.string(),
                                              "--engine",
                                              TOLVAN_ENGINE_PATH,
                                              "--tolvan-engine",
                                              tolvanEngine.string(),
                                              "--quiet"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runDriver(driver, arguments, scratch.path() / "work", scratch.path() / "tmp");
    };
    const auto general = dose({});
    ASSERT_EQ(general.exitStatus, 0) << general.errors;
    const std::size_t incident = general.output.find("\"per_incident_air_kerma\": {");
    ASSERT_NE(incident, std::string::npos) << general.output;
    // The upper surface lies at 60.5 cm, half a centimetre beyond the 60-cm reference, which
    // makes the doses per incident air kerma (60.5 / 60)^2 = 1.017 times those per 60 cm; the
    // latter also carry the classic surface normalisation (about 1.07 at 45 mm), the former
    // not: about 0.95 in all (each air kerma scored on its own, with the noise of 1e5
    // histories).
    EXPECT_NEAR(jsonNumber(general.output, "average_glandular_dose", "per_incident_air_kerma") /
                    jsonNumber(general.output, "average_glandular_dose"),
                0.95, 0.05)
        << general.output;
    for (const char* expected : {"\"engine\": \"tolvan-engine\"", "\"source_surface_distance_cm\": 60.5,",
                                 "\"layers\": 45,", "\"angle_columns\": 14,"}) {
        EXPECT_NE(general.output.find(expected), std::string::npos) << expected << " in\n" << general.output;
    }
    EXPECT_EQ(general.output.find("glandular_tissue_ratios"), std::string::npos);

    const auto seed = dose({"--sub-tolvan-6"});
    ASSERT_EQ(seed.exitStatus, 0) << seed.errors;
    for (const char* expected : {"\"engine\": \"sub_Tolvan_6\"", "\"per_incident_air_kerma\": null",
                                 "\"angle_columns\": 14,", "\"glandular_tissue_ratios\": {"}) {
        EXPECT_NE(seed.output.find(expected), std::string::npos) << expected << " in\n" << seed.output;
    }
}

// Shards of a tolvan-engine calculation merge by their raw sums: run here side by side or
// planned and run one by one, the same report; the doses per incident air kerma with the
// standard error of the shards.
TEST(RealTolvanEngine, ShardsMergeByTheirSumsHereAndThroughAPlan)
{
    tolvan::testing::ScratchFolder scratch;
    for (const char* folder : {"local", "planned", "tmp"})
        std::filesystem::create_directories(scratch.path() / folder);
    const std::vector<std::string> calculation = {"dose",
                                                  "--thickness",
                                                  "60",
                                                  "--glandular",
                                                  "35",
                                                  "--shell",
                                                  "5",
                                                  "--sid",
                                                  "68",
                                                  "--gap",
                                                  "10",
                                                  "--histories",
                                                  "3e5",
                                                  "--shards",
                                                  "3",
                                                  "--json",
                                                  "--data-dir",
                                                  dataFolder.string(),
                                                  "--tolvan-engine",
                                                  tolvanEngine.string(),
                                                  "--quiet"};
    const auto run = [&](const std::vector<std::string>& arguments, const char* folder) {
        return runDriver(driver, arguments, scratch.path() / folder, scratch.path() / "tmp");
    };
    const auto local = run(calculation, "local");
    ASSERT_EQ(local.exitStatus, 0) << local.errors;
    const std::size_t incident = local.output.find("\"per_incident_air_kerma\"");
    ASSERT_NE(incident, std::string::npos) << local.output;
    EXPECT_GT(jsonNumber(local.output, "average_glandular_dose_stderr", "per_incident_air_kerma"), 0.0) << local.output;
    EXPECT_NE(local.output.find("\"shards\": 3,"), std::string::npos) << local.output;

    std::vector<std::string> plan = {"plan", (scratch.path() / "plan").string()};
    plan.insert(plan.end(), calculation.begin(), calculation.end());
    ASSERT_EQ(run(plan, "planned").exitStatus, 0);
    for (const char* shard : {"0", "1", "2"}) {
        const auto ran = run({"shard", (scratch.path() / "plan").string(), shard}, "planned");
        ASSERT_EQ(ran.exitStatus, 0) << ran.errors;
    }
    const auto merged = run({"merge", (scratch.path() / "plan").string()}, "planned");
    ASSERT_EQ(merged.exitStatus, 0) << merged.errors;
    EXPECT_EQ(merged.output, local.output);
}

}  // namespace
}  // namespace tolvan::dose
