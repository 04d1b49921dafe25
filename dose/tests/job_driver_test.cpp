// tolvan-batch run as a program with a stand-in tolvan-engine: the job it hands the engine,
// in the classic configuration and beyond, the geometry and the doses per incident air kerma
// it reports, the depth dose of every layer, and which engine runs where.

#include "driver_process.hpp"

#include "tolvan/engine/input_files.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/job/job_file.hpp"
#include "tolvan/job/job_result_file.hpp"
#include "tolvan/spectrum/beam_spectrum.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/geometry_spectrum.hpp"
#include "tolvan/spectrum/spectrum_files.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace tolvan::dose {
namespace {

using testing::entriesOf;
using testing::runDriver;
using tolvan::exchange::writeWholeFile;
using tolvan::format::ReadWholeFile;
using tolvan::testing::ScratchFolder;

const std::filesystem::path driver = TOLVAN_BATCH_PATH;
const std::filesystem::path dataFolder = TOLVAN_DATA_DIR;

// A result of `layers` layers whose figures are easy to recognise.
std::string fixtureResult(int layers)
{
    tolvan::job::JobResult r;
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
    return tolvan::job::formatJobResult(r);
}

class StandInTolvanEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(work());
        std::filesystem::create_directories(temporary());
        for (int layers : {45, 50, 51, 60, 110})
            writeWholeFile(scratch_.path() / ("result." + std::to_string(layers)), fixtureResult(layers));
        // Like tolvan-engine: reads its job, writes the result of the job's layers and the
        // state advanced by one line.
        writeEngine("tolvan-engine",
                    "layers=$(sed -n 's/^thickness_mm \\([0-9]*\\).*/\\1/p' tolvan-job.txt)\n"
                    "echo '-->  1 / 15  :   10 / 150'\n"
                    "cp '" +
                        scratch_.path().string() +
                        "/result.'$layers tolvan-result.txt || exit 1\n"
                        "printf 'advanced\\r\\n' >> Ransu.ini\n");
        writeEngine("sub_Tolvan_6", "exit 9\n");  // must not run here
    }

    void writeEngine(const std::string& name, const std::string& body)
    {
        const auto path = scratch_.path() / name;
        writeWholeFile(path, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    testing::DriverRun Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.end(),
                         {"--data-dir", dataFolder.string(), "--engine", (scratch_.path() / "sub_Tolvan_6").string(),
                          "--tolvan-engine", (scratch_.path() / "tolvan-engine").string(), "--quiet"});
        return runDriver(driver, arguments, work(), temporary());
    }

    std::filesystem::path work() const { return scratch_.path() / "work"; }
    std::filesystem::path temporary() const { return scratch_.path() / "tmp"; }

    ScratchFolder scratch_;
};

const std::vector<std::string> thickBreast = {"dose",  "--thickness", "110",     "--sid", "70",
                                              "--gap", "20",          "--shell", "5",     "--glandular",
                                              "23",    "--histories", "1e5"};

TEST_F(StandInTolvanEngine, TheJobDescribesTheCalculationWithTheColumnsAndFilesItNeeds)
{
    std::vector<std::string> arguments = thickBreast;
    arguments.push_back("--keep");
    const auto run = Run(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(run.errors, kept, std::regex("kept (.*)\n"))) << run.errors;
    const std::filesystem::path folder = kept[1].str();
    const auto job = tolvan::job::readJobFile(folder / tolvan::job::jobFileName);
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
        EXPECT_EQ(ReadWholeFile(folder / name), ReadWholeFile(dataFolder / name)) << name;
    }
    std::filesystem::remove_all(folder);
}

// A short source-to-surface distance needs more columns than the 15 of B_SPCTL.dat; where
// a needed column's direction reaches the target angle the calculation is refused.
TEST_F(StandInTolvanEngine, AShortDistanceNeedsMoreColumnsOrIsRefusedNamingTheColumn)
{
    const auto more = Run({"dose", "--thickness", "60", "--sid", "55", "--gap", "10", "--target-angle", "30",
                           "--histories", "1e5", "--keep"});
    ASSERT_EQ(more.exitStatus, 0) << more.errors;
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(more.errors, kept, std::regex("kept (.*)\n"))) << more.errors;
    // 55 - 1 - 6 = 48 cm: atan(15 / 48) = 17.4 degrees, 18 columns.
    EXPECT_EQ(tolvan::job::readJobFile(std::filesystem::path(kept[1].str()) / "tolvan-job.txt").spectrum.size(), 18u);
    std::filesystem::remove_all(kept[1].str());

    const auto refused = Run({"dose", "--thickness", "110", "--sid", "50", "--gap", "50", "--histories", "1e5"});
    EXPECT_EQ(refused.exitStatus, 2);  // the exposure the options give: a usage error
    EXPECT_NE(refused.errors.find("angle column 23"), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("upper surface 34 cm from the focal spot"), std::string::npos) << refused.errors;
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

TEST_F(StandInTolvanEngine, TheJsonHoldsTheGeometryTheIncidentAirKermaFiguresAndEveryLayer)
{
    std::vector<std::string> arguments = thickBreast;
    arguments.insert(arguments.end(), {"--json", "--pdd"});
    const auto run = Run(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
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
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " in\n" << run.output;
    }
    // The ratio of the classic path is not used: tolvan-engine weights every deposit.
    EXPECT_EQ(run.output.find("glandular_tissue_ratios"), std::string::npos);

    arguments.insert(arguments.end(), {"--batches", "2"});
    const auto batches = Run(arguments);
    ASSERT_EQ(batches.exitStatus, 0) << batches.errors;
    for (const char* expected :
         {"\"average_glandular_dose_stderr\": 0,", "\"glandular_tissue_average_dose_stderr\": 0"}) {
        const std::size_t incident = batches.output.find("\"per_incident_air_kerma\"");
        ASSERT_NE(incident, std::string::npos);
        EXPECT_NE(batches.output.find(expected, incident), std::string::npos) << expected << " in\n" << batches.output;
    }
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

TEST_F(StandInTolvanEngine, APlansShardsThatAreNoRunsOfItsJobAreNotMerged)
{
    std::vector<std::string> calculation = thickBreast;
    calculation.insert(calculation.end(), {"--shards", "3", "--json", "--pdd"});
    std::vector<std::string> local = calculation;
    local.insert(local.end(), {"--rng-state", (work() / "local.ini").string()});
    const auto here = Run(local);
    ASSERT_EQ(here.exitStatus, 0) << here.errors;
    EXPECT_NE(here.output.find("\"shards\": 3,"), std::string::npos) << here.output;
    std::vector<std::string> plan = {"plan", (work() / "plan").string()};
    plan.insert(plan.end(), calculation.begin(), calculation.end());
    plan.insert(plan.end(), {"--rng-state", (work() / "planned.ini").string()});
    ASSERT_EQ(Run(plan).exitStatus, 0);
    for (const char* k : {"0", "1", "2"}) {
        const auto shard = Run({"shard", (work() / "plan").string(), k});
        ASSERT_EQ(shard.exitStatus, 0) << shard.errors;
    }
    EXPECT_NE(
        ReadWholeFile(work() / "plan" / "results" / "1.json").find("\"tolvan_engine_result\": \"tolvan-engine result"),
        std::string::npos);
    // The stand-in's fixed result is no run of the job (another history count, doses that
    // are not those of its sums), so the merge refuses every shard (the real engine's shards
    // merge to the local run's output: real_job_engine_test).
    const auto merged = Run({"merge", (work() / "plan").string()});
    EXPECT_EQ(merged.exitStatus, 1);
    EXPECT_NE(merged.errors.find("3 of 3 shard results cannot be merged"), std::string::npos) << merged.errors;
    EXPECT_NE(merged.errors.find("results/1.json: its tolvan_engine_result ran 1e+05 histories, the plan's job 33333"),
              std::string::npos)
        << merged.errors;
}

TEST_F(StandInTolvanEngine, TheTextNamesTheGeometryAndBothAirKermaReferences)
{
    std::vector<std::string> arguments = thickBreast;
    arguments.push_back("--pdd");
    const auto run = Run(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    for (const char* expected :
         {"Phantom: 110 mm, 23 % glandular",
          "Geometry: source-to-image distance 70 cm, gap 20 mm, upper surface 57 cm from the focal spot; adipose shell "
          "5 mm; 110 layers, 15 angle columns (tolvan-engine)",
          "average glandular dose  0.1250 mGy", "average glandular-tissue dose  0.1563 mGy",
          "Per 1 mGy of incident air kerma:", "  average glandular dose         0.2500 mGy",
          "  average glandular-tissue dose  0.3125 mGy", "  110    50.0   25.0   75.0"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " in\n" << run.output;
    }
}

TEST_F(StandInTolvanEngine, AResultOfAnotherLayerCountIsNotTakenForTheJobs)
{
    writeEngine("tolvan-engine", "cp '" + (scratch_.path() / "result.110").string() + "' tolvan-result.txt\n");
    const auto run = Run({"dose", "--thickness", "60", "--histories", "1e5"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errors.find("tolvan-result.txt holds 110 layers, but the job's phantom has 60"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(work() / "Ransu.ini")) << "a state was written for a result not taken";
}

// Every calculation runs tolvan-engine, the classic configuration too, where it gives the
// doses per incident air kerma as well; sub_Tolvan_6 (here the failing stand-in) runs on
// request, in the classic configuration only.
TEST_F(StandInTolvanEngine, EveryCalculationRunsTolvanEngineAndSubTolvan6OnlyOnRequest)
{
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{{"--thickness", "45"},
                                                                                         {"--thickness", "51"},
                                                                                         {"--glandular", "35"},
                                                                                         {"--glandular", "0"},
                                                                                         {"--sid", "66"},
                                                                                         {"--gap", "1"},
                                                                                         {"--shell", "1"}}) {
        std::vector<std::string> arguments = {"dose", "--histories", "1e5", "--json"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto general = Run(arguments);
        EXPECT_EQ(general.exitStatus, 0) << options[0] << " " << options[1] << ": " << general.errors;
        EXPECT_NE(general.output.find("\"engine\": \"tolvan-engine\""), std::string::npos) << options[0];
        EXPECT_NE(general.output.find("\"per_incident_air_kerma\": {"), std::string::npos) << options[0];
        EXPECT_EQ(general.output.find("glandular_tissue_ratios"), std::string::npos) << options[0];
    }
    const auto seed = Run({"dose", "--histories", "1e5", "--thickness", "45", "--glandular", "30", "--sub-tolvan-6"});
    EXPECT_EQ(seed.exitStatus, 3);
    EXPECT_NE(seed.errors.find("sub_Tolvan_6 failed: exit status 9"), std::string::npos) << seed.errors;
    // One step off the classic configuration is beyond sub_Tolvan_6: a usage error.
    const auto beyond = Run({"dose", "--histories", "1e5", "--gap", "1", "--sub-tolvan-6"});
    EXPECT_EQ(beyond.exitStatus, 2);
    EXPECT_NE(beyond.errors.find("--sub-tolvan-6: sub_Tolvan_6 runs the classic configuration only"), std::string::npos)
        << beyond.errors;
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

// In the classic configuration the job holds what sub_Tolvan_6 would read: the spectrum
// window's 15 columns (air path fixed at 60 cm) as the engine reads them from B_SPCTL.dat,
// and HIST.dat's count of four significant digits; one step off, the geometry's spectrum
// and the count itself.
TEST_F(StandInTolvanEngine, TheClassicJobHoldsTheSpectrumAndCountSubTolvan6Reads)
{
    const auto keptJob = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--histories", "123456", "--keep"});
        const auto run = Run(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        std::smatch kept;
        EXPECT_TRUE(std::regex_search(run.errors, kept, std::regex("kept (.*)\n"))) << run.errors;
        const std::filesystem::path folder = kept[1].str();
        const auto job = tolvan::job::readJobFile(folder / tolvan::job::jobFileName);
        std::filesystem::remove_all(folder);
        return job;
    };
    namespace spectrum = tolvan::spectrum;
    spectrum::ExposureFields fields = spectrum::DefaultExposureFields(spectrum::TargetMaterial::Tungsten);
    fields.tubeVoltage = "28";
    spectrum::SpectrumState state;
    spectrum::ComputeSpectrum(state, spectrum::LoadDataTables(dataFolder), spectrum::TargetMaterial::Tungsten,
                              spectrum::ReadExposureConditions(fields));
    writeWholeFile(scratch_.path() / "B_SPCTL.dat", spectrum::SpectrumFileText(state));
    const auto read = tolvan::engine::readSpectrum(scratch_.path() / "B_SPCTL.dat");

    const auto seed = keptJob({"dose", "--target", "w", "--kv", "28", "--thickness", "45", "--glandular", "30"});
    ASSERT_EQ(seed.spectrum.size(), 15u);
    for (std::size_t c = 0; c < 15; ++c)
        EXPECT_EQ(seed.spectrum[c], read.weight[c]) << "column " << c + 1;
    EXPECT_EQ(seed.histories, 123500);
    EXPECT_EQ(seed.sourceImageDistanceCm, 65.0);
    EXPECT_EQ(seed.gapMm, 0);
    EXPECT_EQ(seed.shellMm, 0);

    // 1 mm of gap: the air path to the upper surface, 64.9 - 4.5 = 60.4 cm, and the
    // 14 columns that reach the field.
    const auto general =
        keptJob({"dose", "--target", "w", "--kv", "28", "--thickness", "45", "--glandular", "30", "--gap", "1"});
    EXPECT_EQ(general.spectrum.size(), 14u);
    EXPECT_NE(general.spectrum[0], read.weight[0]);
    EXPECT_EQ(general.histories, 123456);
}

// Silver has no window field: with --ag the exposure is not the classic configuration, and
// its job holds the geometry's spectrum through MUs3.dat's silver attenuation; the
// conditions name the filter.
TEST_F(StandInTolvanEngine, ASilverFilterRunsTheGeometrysSpectrumThroughIt)
{
    namespace spectrum = tolvan::spectrum;
    const auto run = Run({"dose", "--target", "w", "--kv", "30", "--thickness", "45", "--glandular", "30", "--ag",
                          "0.05", "--histories", "123456", "--keep", "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(run.errors, kept, std::regex("kept (.*)\n"))) << run.errors;
    const std::filesystem::path folder = kept[1].str();
    const auto job = tolvan::job::readJobFile(folder / tolvan::job::jobFileName);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(job.histories, 123456);  // the count itself, not HIST.dat's
    EXPECT_NE(run.output.find("\"ag_mm\": 0.05,"), std::string::npos) << run.output;

    spectrum::ExposureFields fields = spectrum::DefaultExposureFields(spectrum::TargetMaterial::Tungsten);
    spectrum::ExposureConditions conditions = spectrum::ReadExposureConditions(fields);
    conditions.silver = 0.005;  // cm
    spectrum::BeamGeometry geometry;
    geometry.thickness = 4.5;
    const auto silvered =
        spectrum::computeGeometrySpectrum(spectrum::LoadDataTables(dataFolder), spectrum::TargetMaterial::Tungsten,
                                          conditions, geometry, static_cast<int>(job.spectrum.size()));
    ASSERT_EQ(silvered.columnCount(), static_cast<int>(job.spectrum.size()));
    for (int c = 1; c <= silvered.columnCount(); ++c) {
        for (int i = 1; i <= static_cast<int>(job.spectrum[0].size()); ++i) {
            const double exact = silvered.relativeFluence(c, i);
            EXPECT_NEAR(job.spectrum[c - 1][i - 1], exact, 1e-5 * exact + 1e-30) << "column " << c << ", bin " << i;
        }
    }
}

// A rhodium target with the unit's HVL: the job holds the matched beam's spectrum as the
// spectrum model gives it, and the report says what was matched and by how much.
TEST_F(StandInTolvanEngine, TheJobHoldsTheBeamMatchedToTheUnitsHalfValueLayer)
{
    namespace spectrum = tolvan::spectrum;
    const auto run = Run({"dose", "--target", "rh", "--kv", "29", "--thickness", "45", "--match-hvl", "0.45",
                          "--histories", "123456", "--keep", "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(run.errors, kept, std::regex("kept (.*)\n"))) << run.errors;
    const std::filesystem::path folder = kept[1].str();
    const auto job = tolvan::job::readJobFile(folder / tolvan::job::jobFileName);
    std::filesystem::remove_all(folder);
    for (const char* key : {"\"target\": \"rh\"", "\"rh_mm\": 0.025", "\"cu_mm\": 0,", "\"measured_mm_al\": 0.45,",
                            "\"hvl_mm_al\": 0.45"})
        EXPECT_NE(run.output.find(key), std::string::npos) << key << "\n" << run.output;

    spectrum::Beam beam;
    beam.target = spectrum::TargetMaterial::Rhodium;
    beam.conditions = spectrum::ReadExposureConditions(spectrum::DefaultExposureFields(beam.target));
    beam.conditions.tubeVoltage = 29.0;
    spectrum::BeamGeometry geometry;
    geometry.thickness = 4.5;
    const auto matched = spectrum::matchHalfValueLayer(spectrum::LoadBeamDataTables(dataFolder), beam, geometry,
                                                       static_cast<int>(job.spectrum.size()), 0.45);
    EXPECT_GT(matched.match.addedAluminiumMm, 0.0);
    for (int c = 1; c <= matched.spectrum.columnCount(); ++c) {
        for (int i = 1; i <= static_cast<int>(job.spectrum[0].size()); ++i) {
            const double exact = matched.spectrum.relativeFluence(c, i);
            EXPECT_NEAR(job.spectrum[c - 1][i - 1], exact, 1e-5 * exact + 1e-30) << "column " << c << ", bin " << i;
        }
    }
}

// What the beam model refuses is refused before anything runs: no engine, no kept folder.
TEST_F(StandInTolvanEngine, AnUnreachableHalfValueLayerOrAnOpaqueFilterRunsNothing)
{
    const auto unreachable = Run({"dose", "--target", "w", "--kv", "28", "--match-hvl", "3", "--keep"});
    EXPECT_EQ(unreachable.exitStatus, 2);
    EXPECT_NE(unreachable.errors.find("--match-hvl 3: a half-value layer of 3.000 mm Al cannot be reached: aluminium "
                                      "from -1.000 to +10.000 mm gives this beam "),
              std::string::npos)
        << unreachable.errors;
    const auto opaque = Run({"dose", "--cu", "30", "--keep"});
    EXPECT_EQ(opaque.exitStatus, 2);
    EXPECT_NE(opaque.errors.find("the filters absorb the whole beam"), std::string::npos) << opaque.errors;
    for (const auto* run : {&unreachable, &opaque})
        EXPECT_EQ(run->errors.find("kept "), std::string::npos) << run->errors;
    EXPECT_FALSE(std::filesystem::exists(work() / "Ransu.ini"));
}

}  // namespace
}  // namespace tolvan::dose
