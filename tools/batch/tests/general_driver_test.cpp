// tolvan-batch run as a program for what sub_Tolvan_6 cannot describe, with a stand-in
// tolvan-engine: the job it hands the engine, the geometry and the doses per incident air
// kerma it reports, the depth dose of every layer, and which engine runs where.

#include "driver_process.h"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/generalised/job_file.hpp"
#include "tolvan/generalised/job_result_file.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace batch {
namespace {

using testing::EntriesOf;
using testing::RunDriver;
using tolvan::exchange::writeWholeFile;
using tolvan::format::ReadWholeFile;
using tolvan::testing::ScratchFolder;

const std::filesystem::path Driver = TOLVAN_BATCH_PATH;
const std::filesystem::path DataFolder = TOLVAN_DATA_DIR;

// A result of `layers` layers whose figures are easy to recognise.
std::string FixtureResult(int layers)
{
    tolvan::generalised::JobResult r;
    r.layerCount = layers;
    r.histories = 1e5;
    r.photonsStarted = 99000;
    r.photonsAccepted = 98000;
    r.draws = 700000;
    r.airKerma60cmMGy = 2.5e-6;
    r.incidentAirKermaMGy = 2.0e-6;
    r.kermaScale = 1.25;
    r.per60cmAirKerma = {0.8, 0.5, 0.125, 0.625, 0.15625};
    r.perIncidentAirKerma = {1.0, 0.625, 0.25, 0.75, 0.3125};
    r.sums = {100, 80, 120, 20};
    for (int k = 1; k <= layers; ++k) {
        r.depthDose.push_back({{{0.5, 0.25}, {0.5, 0.25}, {0.5, 0.25}}});
        r.deposits.push_back({{{10, 5}, {10, 5}, {10, 5}}});
        r.glandularTissueDeposits.push_back({{{12, 6}, {12, 6}, {12, 6}}});
    }
    return tolvan::generalised::formatJobResult(r);
}

class StandInGeneralEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Work());
        std::filesystem::create_directories(Temporary());
        for (int layers : {50, 51, 60, 110})
            writeWholeFile(scratch_.path() / ("result." + std::to_string(layers)), FixtureResult(layers));
        // Like tolvan-engine: reads its job, writes the result of the job's layers and the
        // state advanced by one line.
        WriteEngine("tolvan-engine",
                    "layers=$(sed -n 's/^thickness_mm \\([0-9]*\\).*/\\1/p' tolvan-job.txt)\n"
                    "echo '-->  1 / 15  :   10 / 150'\n"
                    "cp '" +
                        scratch_.path().string() +
                        "/result.'$layers tolvan-result.txt || exit 1\n"
                        "printf 'advanced\\r\\n' >> Ransu.ini\n");
        WriteEngine("sub_Tolvan_6", "exit 9\n");  // must not run here
    }

    void WriteEngine(const std::string& name, const std::string& body)
    {
        const auto path = scratch_.path() / name;
        writeWholeFile(path, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    testing::DriverRun Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.end(),
                         {"--data-dir", DataFolder.string(), "--engine", (scratch_.path() / "sub_Tolvan_6").string(),
                          "--tolvan-engine", (scratch_.path() / "tolvan-engine").string(), "--quiet"});
        return RunDriver(Driver, arguments, Work(), Temporary());
    }

    std::filesystem::path Work() const { return scratch_.path() / "work"; }
    std::filesystem::path Temporary() const { return scratch_.path() / "tmp"; }

    ScratchFolder scratch_;
};

const std::vector<std::string> ThickBreast = {"dose",  "--thickness", "110",     "--sid", "70",
                                              "--gap", "20",          "--shell", "5",     "--glandular",
                                              "23",    "--histories", "1e5"};

TEST_F(StandInGeneralEngine, TheJobDescribesTheCalculationWithTheColumnsAndFilesItNeeds)
{
    std::vector<std::string> arguments = ThickBreast;
    arguments.push_back("--keep");
    const auto run = Run(arguments);
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(run.Errors, kept, std::regex("kept (.*)\n"))) << run.Errors;
    const std::filesystem::path folder = kept[1].str();
    const auto job = tolvan::generalised::readJobFile(folder / tolvan::generalised::jobFileName);
    EXPECT_EQ(job.thicknessMm, 110);
    EXPECT_EQ(job.sourceImageDistanceCm, 70.0);
    EXPECT_EQ(job.gapMm, 20);
    EXPECT_EQ(job.shellMm, 5);
    EXPECT_EQ(job.glandularPercent, 23);
    EXPECT_EQ(job.histories, 1e5);
    // Upper surface at 70 - 2 - 11 = 57 cm: atan(15 / 57) = 14.7 degrees, 15 columns.
    EXPECT_EQ(job.spectrum.size(), 15u);
    std::vector<int> percents;
    for (const auto& material : job.materials)
        percents.push_back(material.glandularPercent);
    EXPECT_EQ(percents, (std::vector<int>{0, 20, 30, 100}));
    for (const char* name : {"MUs3.dat", "Breast_Muen.dat", "Breast_Muen_0.dat", "Glandular_0.dat", "Glandular_20.dat",
                             "Glandular_30.dat", "Glandular_100.dat"}) {
        EXPECT_EQ(ReadWholeFile(folder / name), ReadWholeFile(DataFolder / name)) << name;
    }
    std::filesystem::remove_all(folder);
}

// A short source-to-surface distance needs more columns than the 15 of B_SPCTL.dat; where
// a needed column's direction reaches the target angle the calculation is refused.
TEST_F(StandInGeneralEngine, AShortDistanceNeedsMoreColumnsOrIsRefusedNamingTheColumn)
{
    const auto more = Run({"dose", "--thickness", "60", "--sid", "55", "--gap", "10", "--target-angle", "30",
                           "--histories", "1e5", "--keep"});
    ASSERT_EQ(more.ExitStatus, 0) << more.Errors;
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(more.Errors, kept, std::regex("kept (.*)\n"))) << more.Errors;
    // 55 - 1 - 6 = 48 cm: atan(15 / 48) = 17.4 degrees, 18 columns.
    EXPECT_EQ(tolvan::generalised::readJobFile(std::filesystem::path(kept[1].str()) / "tolvan-job.txt").spectrum.size(),
              18u);
    std::filesystem::remove_all(kept[1].str());

    const auto refused = Run({"dose", "--thickness", "110", "--sid", "50", "--gap", "50", "--histories", "1e5"});
    EXPECT_EQ(refused.ExitStatus, 2);  // the exposure the options give: a usage error
    EXPECT_NE(refused.Errors.find("angle column 23"), std::string::npos) << refused.Errors;
    EXPECT_NE(refused.Errors.find("upper surface 34 cm from the focal spot"), std::string::npos) << refused.Errors;
    EXPECT_TRUE(EntriesOf(Temporary()).empty());
}

TEST_F(StandInGeneralEngine, TheJsonHoldsTheGeometryTheIncidentAirKermaFiguresAndEveryLayer)
{
    std::vector<std::string> arguments = ThickBreast;
    arguments.insert(arguments.end(), {"--json", "--pdd"});
    const auto run = Run(arguments);
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    for (const char* expected :
         {"\"geometry\": {", "\"source_image_distance_cm\": 70,", "\"gap_mm\": 20,", "\"shell_mm\": 5,",
          "\"source_surface_distance_cm\": 57,", "\"layers\": 110,", "\"angle_columns\": 15,",
          "\"engine\": \"tolvan-engine\"", "\"simulated_air_kerma_mGy\": 2.5e-06,",
          "\"average_glandular_dose\": 0.125,", "\"glandular_tissue_average_dose\": 0.15625,",
          "\"glandular_tissue_max_dose\": 0.625,",
          "\"per_incident_air_kerma\": {\n    \"simulated_air_kerma_mGy\": 2e-06,\n    \"max_surface_dose\": 1,\n"
          "    \"max_glandular_dose\": 0.625,\n    \"average_glandular_dose\": 0.25,\n"
          "    \"glandular_tissue_max_dose\": 0.75,\n    \"glandular_tissue_average_dose\": 0.3125\n  }",
          "[110, 0.5, 0.25, 0.75, 0.5, 0.25, 0.75, 0.5, 0.25, 0.75]"}) {
        EXPECT_NE(run.Output.find(expected), std::string::npos) << expected << " in\n" << run.Output;
    }
    // The ratio of the seed's path is not used: tolvan-engine weights every deposit.
    EXPECT_EQ(run.Output.find("glandular_tissue_ratios"), std::string::npos);

    arguments.insert(arguments.end(), {"--batches", "2"});
    const auto batches = Run(arguments);
    ASSERT_EQ(batches.ExitStatus, 0) << batches.Errors;
    for (const char* expected :
         {"\"average_glandular_dose_stderr\": 0,", "\"glandular_tissue_average_dose_stderr\": 0"}) {
        const std::size_t incident = batches.Output.find("\"per_incident_air_kerma\"");
        ASSERT_NE(incident, std::string::npos);
        EXPECT_NE(batches.Output.find(expected, incident), std::string::npos) << expected << " in\n" << batches.Output;
    }
    EXPECT_TRUE(EntriesOf(Temporary()).empty());
}

TEST_F(StandInGeneralEngine, ShardsOfTolvanEngineMergeFromAPlanToTheLocalRunsOutput)
{
    std::vector<std::string> calculation = ThickBreast;
    calculation.insert(calculation.end(), {"--shards", "3", "--json", "--pdd"});
    std::vector<std::string> local = calculation;
    local.insert(local.end(), {"--rng-state", (Work() / "local.ini").string()});
    const auto here = Run(local);
    ASSERT_EQ(here.ExitStatus, 0) << here.Errors;
    EXPECT_NE(here.Output.find("\"shards\": 3,"), std::string::npos) << here.Output;
    std::vector<std::string> plan = {"plan", (Work() / "plan").string()};
    plan.insert(plan.end(), calculation.begin(), calculation.end());
    plan.insert(plan.end(), {"--rng-state", (Work() / "planned.ini").string()});
    ASSERT_EQ(Run(plan).ExitStatus, 0);
    for (const char* k : {"0", "1", "2"}) {
        const auto shard = Run({"shard", (Work() / "plan").string(), k});
        ASSERT_EQ(shard.ExitStatus, 0) << shard.Errors;
    }
    EXPECT_NE(
        ReadWholeFile(Work() / "plan" / "results" / "1.json").find("\"tolvan_engine_result\": \"tolvan-engine result"),
        std::string::npos);
    const auto merged = Run({"merge", (Work() / "plan").string()});
    ASSERT_EQ(merged.ExitStatus, 0) << merged.Errors;
    EXPECT_EQ(merged.Output, here.Output);
}

TEST_F(StandInGeneralEngine, TheTextNamesTheGeometryAndBothAirKermaReferences)
{
    std::vector<std::string> arguments = ThickBreast;
    arguments.push_back("--pdd");
    const auto run = Run(arguments);
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    for (const char* expected :
         {"Phantom: 110 mm, 23 % glandular",
          "Geometry: source-to-image distance 70 cm, gap 20 mm, upper surface 57 cm from the focal spot; adipose shell "
          "5 mm; 110 layers, 15 angle columns (tolvan-engine)",
          "average glandular dose  0.1250 mGy", "average glandular-tissue dose  0.1563 mGy",
          "Per 1 mGy of incident air kerma:", "  average glandular dose         0.2500 mGy",
          "  average glandular-tissue dose  0.3125 mGy", "  110    50.0   25.0   75.0"}) {
        EXPECT_NE(run.Output.find(expected), std::string::npos) << expected << " in\n" << run.Output;
    }
}

TEST_F(StandInGeneralEngine, AResultOfAnotherLayerCountIsNotTakenForTheJobs)
{
    WriteEngine("tolvan-engine", "cp '" + (scratch_.path() / "result.110").string() + "' tolvan-result.txt\n");
    const auto run = Run({"dose", "--thickness", "60", "--histories", "1e5"});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Errors.find("tolvan-result.txt holds 110 layers, but the job's phantom has 60"), std::string::npos)
        << run.Errors;
    EXPECT_FALSE(std::filesystem::exists(Work() / "Ransu.ini")) << "a state was written for a result not taken";
}

// The seed's configuration keeps running sub_Tolvan_6 (here the failing stand-in), which
// scores no incident air kerma.
TEST_F(StandInGeneralEngine, TheSeedsConfigurationRunsSubTolvan6)
{
    const auto run = Run({"dose", "--histories", "1e5", "--thickness", "45", "--glandular", "30"});
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_NE(run.Errors.find("sub_Tolvan_6 failed: exit status 9"), std::string::npos) << run.Errors;
    // One step off the seed's configuration is tolvan-engine's.
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{{"--thickness", "51"},
                                                                                         {"--glandular", "35"},
                                                                                         {"--glandular", "0"},
                                                                                         {"--sid", "66"},
                                                                                         {"--gap", "1"},
                                                                                         {"--shell", "1"}}) {
        std::vector<std::string> arguments = {"dose", "--histories", "1e5", "--json"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto general = Run(arguments);
        EXPECT_EQ(general.ExitStatus, 0) << options[0] << " " << options[1] << ": " << general.Errors;
        EXPECT_NE(general.Output.find("\"engine\": \"tolvan-engine\""), std::string::npos) << options[0];
    }
}

}  // namespace
}  // namespace batch
