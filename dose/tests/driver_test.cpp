// tolvan-batch run as a program, with a stand-in sub_Tolvan_6 (--sub-tolvan-6): the files it
// hands the engine, the results it reads back, the generator state it carries, its exit
// statuses and messages, and the temporary directories it leaves (none).

#include "driver_process.hpp"

#include "tolvan/exchange/history_file.h"
#include "tolvan/exchange/phantom_file.h"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/json/json.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/spectrum_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <set>
#include <thread>

namespace tolvan::dose {
namespace {

using testing::entriesOf;
using testing::runDriver;
using tolvan::exchange::writeWholeFile;
using tolvan::format::ReadWholeFile;
using tolvan::testing::ScratchFolder;

const std::filesystem::path driver = TOLVAN_BATCH_PATH;
const std::filesystem::path dataFolder = TOLVAN_DATA_DIR;

// An F2B.dat as the engine writes it, with the given header and every PDD 0.5.
std::string fixtureResult()
{
    std::string text = "  .2470E-04\r\n  .8390E+00\r\n  .5402E+00\r\n  .1447E+00\r\n";
    for (int layer = 1; layer <= 50; ++layer) {
        char number[8];
        std::snprintf(number, sizeof number, "%3d", layer);
        text += number;
        for (int field = 0; field < 9; ++field)
            text += "   .5000E+00";
        text += "\r\n";
    }
    return text;
}

// A folder with a stand-in engine, the folder the driver runs in and its TMPDIR.
class StandInEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(work());
        std::filesystem::create_directories(temporary());
        writeWholeFile(scratch_.path() / "F2B.fixture", fixtureResult());
        // Succeeds like the engine: a progress line, the result, the state advanced by
        // one line, and the Enter prompt answered by the end of standard input.
        writeEngine("succeeding",
                    "echo '-->  1 / 15  :   10 / 150'\n"
                    "cp '" +
                        (scratch_.path() / "F2B.fixture").string() +
                        "' F2B.dat\n"
                        "printf 'advanced\\r\\n' >> Ransu.ini\n"
                        "read answer || echo 'Stop - Program terminated.'\n");
        writeEngine("failing",
                    "echo '-->  1 / 15  :   10 / 150'\n"
                    "echo '【対処】供給データファイル MUs3.dat が使えません。' >&2\n"
                    "echo 'MUs3.dat, line 17: field 8 is not a number' >&2\n"
                    "exit 2\n");
        // Finishes, but leaves a state that the engine could not read.
        writeEngine("bad-state",
                    "cp '" + (scratch_.path() / "F2B.fixture").string() +
                        "' F2B.dat\n"
                        "printf '   abc\\r\\n' > Ransu.ini\n");
    }

    void writeEngine(const std::string& name, const std::string& body)
    {
        const auto path = scratch_.path() / name;
        writeWholeFile(path, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    // A dose calculation runs sub_Tolvan_6 (the stand-in) on request.
    testing::DriverRun Run(std::vector<std::string> arguments, const std::string& engine = "succeeding")
    {
        if (!arguments.empty() && arguments.front() == "dose")
            arguments.push_back("--sub-tolvan-6");
        arguments.insert(
            arguments.end(),
            {"--data-dir", dataFolder.string(), "--engine", (scratch_.path() / engine).string(), "--quiet"});
        return runDriver(driver, arguments, work(), temporary());
    }

    std::filesystem::path work() const { return scratch_.path() / "work"; }
    std::filesystem::path temporary() const { return scratch_.path() / "tmp"; }

    ScratchFolder scratch_;
};

TEST_F(StandInEngine, TheEnginesFilesAreThoseTheWindowsWriteForTheSameInputs)
{
    const auto run = Run({"dose", "--target", "w", "--kv", "28", "--al", "0.1", "--thickness", "45", "--glandular",
                          "30", "--histories", "123456789", "--shards", "1", "--keep"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(run.errors, kept, std::regex("kept (.*)\n"))) << run.errors;
    const std::filesystem::path folder = kept[1].str();

    // What the spectrum window writes for these fields (its X-ray Spectrum and OK).
    namespace spectrum = tolvan::spectrum;
    spectrum::ExposureFields fields = spectrum::DefaultExposureFields(spectrum::TargetMaterial::Tungsten);
    fields.tubeVoltage = "28";
    fields.aluminium = "0.1";
    spectrum::SpectrumState state;
    spectrum::ComputeSpectrum(state, spectrum::LoadDataTables(dataFolder), spectrum::TargetMaterial::Tungsten,
                              spectrum::ReadExposureConditions(fields));
    EXPECT_EQ(ReadWholeFile(folder / "B_SPCTL.dat"), spectrum::SpectrumFileText(state));
    EXPECT_EQ(ReadWholeFile(folder / "AGD-temp.txt"),
              spectrum::ConditionsFileText(fields, spectrum::TargetMaterial::Tungsten));
    // What the phantom and simulation windows write for "45", "30" and "123456789".
    const auto phantom = frontend::CheckPhantomEntries("45", "30");
    EXPECT_EQ(ReadWholeFile(folder / "Phantom.dat"),
              frontend::PhantomFileText(phantom.GlandIndex, phantom.ThicknessCm));
    EXPECT_EQ(ReadWholeFile(folder / "Phantom.dat"), "3\r\n 4.5\r\n");
    EXPECT_EQ(ReadWholeFile(folder / "HIST.dat"), frontend::HistoryFileText(123456789));
    // The supplied tables the engine reads, as installed.
    for (const char* name : {"MUs3.dat", "Breast_Muen.dat", "Glandular_30.dat"}) {
        EXPECT_EQ(ReadWholeFile(folder / name), ReadWholeFile(dataFolder / name)) << name;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(StandInEngine, ResultsAreReadFromF2BAndTheStateIsCarriedFromRunToRun)
{
    const std::string installed = ReadWholeFile(dataFolder / "Ransu.ini");
    const auto run = Run({"dose", "--histories", "1e5", "--batches", "2", "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    for (const char* expected :
         {"\"hvl_mm_al\": 0.", "\"simulated_air_kerma_mGy\": 2.47e-05,", "\"max_glandular_dose\": 0.5402,",
          "\"average_glandular_dose\": 0.1447,", "\"max_glandular_dose_stderr\": 0,",
          "\"average_glandular_dose_stderr\": 0,", "\"histories_per_batch\": 50000,"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " in\n" << run.output;
    }
    // No Ransu.ini in the folder: the installed state, advanced by both runs in turn,
    // lands in ./Ransu.ini.
    EXPECT_EQ(ReadWholeFile(work() / "Ransu.ini"), installed + "advanced\r\nadvanced\r\n");
    // The next calculation goes on from there.
    ASSERT_EQ(Run({"dose", "--histories", "1e5"}).exitStatus, 0);
    EXPECT_EQ(ReadWholeFile(work() / "Ransu.ini"), installed + "advanced\r\nadvanced\r\nadvanced\r\n");
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

TEST_F(StandInEngine, AGivenStateFileIsReadAndWrittenBack)
{
    writeWholeFile(work() / "mine.ini", ReadWholeFile(dataFolder / "Ransu.ini"));
    ASSERT_EQ(Run({"dose", "--histories", "1e5", "--rng-state", "mine.ini"}).exitStatus, 0);
    EXPECT_EQ(ReadWholeFile(work() / "mine.ini"), ReadWholeFile(dataFolder / "Ransu.ini") + "advanced\r\n");
    // The lock beside the state stays (a removed lock could be taken twice).
    EXPECT_EQ(entriesOf(work()), (std::vector<std::string>{"mine.ini", "mine.ini.lock"}));
}

// Found out before the engine runs (the failing stand-in would exit 3), not after.
TEST_F(StandInEngine, AStateFileThatCannotBeWrittenFailsBeforeTheRun)
{
    const auto run = Run({"dose", "--histories", "1e5", "--rng-state", "no-such-folder/mine.ini"}, "failing");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errors.find("/work/no-such-folder takes no new file: No such file or directory"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(entriesOf(temporary()).empty());
    EXPECT_TRUE(entriesOf(work()).empty());
}

TEST_F(StandInEngine, ASecondShardedCalculationNeedNotWaitForTheFirstAndRepeatsNoneOfItsStates)
{
    // Keeps each state it was given, then waits for the test to let it finish.
    const auto states = scratch_.path() / "states";
    const auto release = scratch_.path() / "release";
    std::filesystem::create_directories(states);
    const std::string keep = "cp Ransu.ini \"" + states.string() + "/$$.ini\"\n";
    const std::string finish = "cp '" + (scratch_.path() / "F2B.fixture").string() + "' F2B.dat\n";
    writeEngine("keeping", keep + "while [ ! -e '" + release.string() + "' ]; do sleep 0.05; done\n" + finish);
    writeEngine("keeping-at-once", keep + finish);
    testing::DriverRun first;
    std::thread running([&] {
        first = Run({"dose", "--histories", "1e5", "--shards", "2", "--jobs", "2"}, "keeping");
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (entriesOf(states).size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::size_t started = entriesOf(states).size();
    // Its shards run: the state that follows is in place and no longer locked.
    const std::string next = ReadWholeFile(work() / "Ransu.ini");
    // Its own TMPDIR, whose parent holds its captured output.
    const auto elsewhere = scratch_.path() / "second" / "tmp";
    std::filesystem::create_directories(elsewhere);
    const auto second =
        runDriver(driver,
                  {"dose", "--histories", "1e5", "--shards", "2", "--no-wait", "--sub-tolvan-6", "--data-dir",
                   dataFolder.string(), "--engine", (scratch_.path() / "keeping-at-once").string(), "--quiet"},
                  work(), elsewhere);
    writeWholeFile(release, "");
    running.join();
    ASSERT_EQ(started, 2u) << "the first calculation's shards did not start";
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    EXPECT_NE(ReadWholeFile(work() / "Ransu.ini"), next);
    std::set<std::string> given;
    for (const std::string& name : entriesOf(states))
        given.insert(ReadWholeFile(states / name));
    EXPECT_EQ(given.size(), 4u) << "two shards ran on the same state";
    EXPECT_EQ(given.count(next), 0u);
}

TEST_F(StandInEngine, TheTextReportNamesTheConditionsAndTheThreeFigures)
{
    const auto run = Run({"dose", "--histories", "1e5", "--pdd"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    for (const char* expected :
         {"Mo target, 30 kV", "HVL = 0.", "1.000E+05", "2.470E-05 mGy", "maximum glandular dose  0.5402 mGy",
          "average glandular dose  0.1447 mGy", "   50    50.0   50.0   50.0"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " in\n" << run.output;
    }
}

TEST_F(StandInEngine, AnEngineFailureIsPassedOnWithItsOwnMessageAndNothingIsLeft)
{
    const auto run = Run({"dose", "--histories", "1e5"}, "failing");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_NE(run.errors.find("sub_Tolvan_6 failed: exit status 2"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("MUs3.dat, line 17: field 8 is not a number"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("【対処】"), std::string::npos) << "the advice for the windows was passed on";
    EXPECT_TRUE(entriesOf(temporary()).empty());
    EXPECT_EQ(entriesOf(work()), std::vector<std::string>{"Ransu.ini.lock"})
        << "a state was written after a failed run";
}

TEST_F(StandInEngine, ANewStateThatDoesNotReadBackLeavesTheOldOne)
{
    const std::string state = ReadWholeFile(dataFolder / "Ransu.ini");
    writeWholeFile(work() / "mine.ini", state);
    const auto run = Run({"dose", "--histories", "1e5", "--rng-state", "mine.ini"}, "bad-state");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errors.find("the engine's new generator state does not read back (line 1: field 1 is not a number"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadWholeFile(work() / "mine.ini"), state);
    EXPECT_EQ(entriesOf(work()), (std::vector<std::string>{"mine.ini", "mine.ini.lock"}));
}

// The text shows the count of histories the engines ran: HIST.dat's four significant
// digits can change it, and then the count asked is named beside it. The simulated air
// kerma of several runs is one run's (their mean), and says so.
TEST_F(StandInEngine, TheTextShowsTheHistoriesTheEnginesRanAndWhoseAirKermaItGives)
{
    const struct {
        std::vector<std::string> arguments;
        const char* histories;
        const char* airKerma;
    } cases[] = {
        {{"--histories", "1e5"}, "Histories: 1.000E+05\n", " mGy\n"},
        {{"--histories", "2e6", "--shards", "2"},
         "Histories: 2.000E+06 in 2 shards of 1.000E+06\n",
         " mGy per shard of 1.000E+06 histories (the mean of the 2 shards)\n"},
        {{"--histories", "2e5", "--batches", "2"},
         "Histories: 2.000E+05 in 2 batches of 1.000E+05\n",
         " mGy per batch of 1.000E+05 histories (the mean of the 2 batches)\n"},
        {{"--histories", "1e7", "--shards", "7"},
         "Histories: 10003000 in 7 shards of 1.429E+06 (1.000E+07 asked: every run takes a whole number, HIST.dat "
         "four significant digits)\n",
         " mGy per shard of 1.429E+06 histories (the mean of the 7 shards)\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"dose"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto run = Run(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_NE(run.output.find(c.histories), std::string::npos) << run.output;
        const std::size_t kerma = run.output.find("Simulated air kerma (60 cm from the focal spot): ");
        ASSERT_NE(kerma, std::string::npos) << run.output;
        const std::string line = run.output.substr(kerma, run.output.find('\n', kerma) + 1 - kerma);
        EXPECT_TRUE(line.ends_with(c.airKerma)) << line;
    }
}

// A missing engine or data folder is named by its path before any work, and the message
// is the first line of standard error (no empty line of a progress line never shown).
TEST_F(StandInEngine, AMissingEngineOrDataFolderIsReportedByItsPathBeforeAnyWork)
{
    const std::string noEngine = (temporary().parent_path() / "no-such-engine").string();
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string message;
    } cases[] = {
        {{"dose", "--histories", "1e5", "--sub-tolvan-6", "--engine", noEngine},
         3,
         "tolvan-batch: sub_Tolvan_6 " + noEngine + ": cannot be executed (No such file or directory)"},
        {{"dose", "--histories", "1e5", "--thickness", "60", "--tolvan-engine", noEngine},
         3,
         "tolvan-batch: tolvan-engine " + noEngine + ": cannot be executed (No such file or directory)"},
        {{"dose", "--histories", "1e5", "--tolvan-engine", dataFolder.string()},
         3,
         "tolvan-batch: tolvan-engine " + dataFolder.string() + ": cannot be executed (a folder)"},
        {{"dose", "--data-dir", "/no/such/folder"},
         1,
         "tolvan-batch: MUs3.dat: cannot be opened for reading (in the data folder /no/such/folder)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--quiet");
        if (c.arguments[1] != "--data-dir")
            arguments.insert(arguments.end(), {"--data-dir", dataFolder.string()});
        const auto run = runDriver(driver, arguments, work(), temporary());
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.message;
        EXPECT_EQ(run.errors, c.message + "\n");
        EXPECT_TRUE(entriesOf(temporary()).empty());
        EXPECT_TRUE(entriesOf(work()).empty()) << c.message;
    }
}

TEST_F(StandInEngine, BadOptionsGiveAUsageMessageBeforeAnyFileIsWritten)
{
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"dose", "--kv", "51"}, "tolvan-batch: --kv 51: 管電圧が制限範囲を逸脱しています"},
        {{"dose", "--thickness", "0"},
         "tolvan-batch: --thickness 0: the thickness in mm must be a whole number from 9 to 110"},
        {{"dose", "--glandular", "101"},
         "tolvan-batch: --glandular 101: the glandular fraction in per cent must be a whole number from 0 to 100"},
        {{"dose", "--sid", "40"}, "tolvan-batch: --sid 40: the source-to-image distance in cm must lie from 50 to 100"},
        {{"dose", "--gap", "60"},
         "tolvan-batch: --gap 60: the gap between the phantom and the image plane in mm must be a whole number from 0 "
         "to 50"},
        {{"dose", "--shell", "11"},
         "tolvan-batch: --shell 11: the adipose shell in mm must be a whole number from 0 to 10"},
        {{"dose", "--frobnicate"}, "tolvan-batch: unknown option --frobnicate"},
        {{"tables", "-j", "0"}, "tolvan-batch: -j 0: must be at least 1"},
        {{}, "tolvan-batch: a command is missing"},
    };
    for (const auto& c : cases) {
        const auto run = runDriver(driver, c.arguments, work(), temporary());
        EXPECT_EQ(run.exitStatus, 2) << c.message;
        EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("Try 'tolvan-batch --help'."), std::string::npos);
        EXPECT_TRUE(run.output.empty());
    }
    EXPECT_TRUE(entriesOf(temporary()).empty());
    EXPECT_TRUE(entriesOf(work()).empty());
    const auto help = runDriver(driver, {"--help"}, work(), temporary());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.output.find("--histories N"), std::string::npos);
}

// The protocols' glandular-tissue dose: the engine's dose times the printed ratio, which
// for a 50 % mixture lies near 1.24 (mu_en of 100 % glandular over the 50 % mixture).
TEST_F(StandInEngine, TheGlandularTissueDosesAreTheEnginesTimesTheirRatio)
{
    const auto json = Run({"dose", "--histories", "1e5", "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    const tolvan::json::Json report = tolvan::json::parse(json.output);
    const tolvan::json::Json& ratios = tolvan::json::member(report, "glandular_tissue_ratios");
    const auto number = [](const tolvan::json::Json& object, const char* key) {
        return tolvan::json::number(tolvan::json::member(object, key), key);
    };
    const double averageRatio = number(ratios, "average_dose");
    const double maxRatio = number(ratios, "max_dose");
    EXPECT_GT(averageRatio, 1.22);
    EXPECT_LT(averageRatio, 1.26);
    EXPECT_NEAR(number(ratios, "air_kerma_weighted"), averageRatio, 0.005);
    EXPECT_NEAR(number(report, "glandular_tissue_average_dose"), 0.1447 * averageRatio, 1e-12);
    EXPECT_NEAR(number(report, "glandular_tissue_max_dose"), 0.5402 * maxRatio, 1e-12);
    // The engine's own figures stay as F2B.dat gives them.
    EXPECT_NE(json.output.find("\"average_glandular_dose\": 0.1447,"), std::string::npos) << json.output;

    const auto text = Run({"dose", "--histories", "1e5"});
    ASSERT_EQ(text.exitStatus, 0) << text.errors;
    for (const char* expected :
         {"the absorbed dose of the phantom's mixture", "Glandular-tissue dose of the dosimetry protocols",
          "maximum glandular-tissue dose  0.", "average glandular-tissue dose  0.1"}) {
        EXPECT_NE(text.output.find(expected), std::string::npos) << expected << " in\n" << text.output;
    }
}

}  // namespace
}  // namespace tolvan::dose
