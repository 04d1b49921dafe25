// tolvan-batch with the real engines: a small dose calculation, tolvan-engine's figures in
// the classic configuration against sub_Tolvan_6's, and a small table.

#include "real_engine_fixture.hpp"
#include "tolvan/dose/table_layout.hpp"

#include "tolvan/format/whole_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

namespace tolvan::dose {
namespace {

using testing::entriesOf;

TEST_F(RealEngine, ADefaultDoseCalculationOfOneHundredThousandHistoriesGivesAPlausibleAgd)
{
    const auto run = Run({"dose", "--histories", "1e5", "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const double agd = jsonNumber(run.output, "average_glandular_dose");
    EXPECT_TRUE(std::isfinite(agd)) << run.output;
    EXPECT_GT(agd, 0.0);
    EXPECT_LT(agd, 1.0);
    EXPECT_GT(jsonNumber(run.output, "simulated_air_kerma_mGy"), 0.0);
    EXPECT_GT(jsonNumber(run.output, "hvl_mm_al"), 0.0);
    // The engine's new state replaces ./Ransu.ini; its run directory is gone.
    EXPECT_EQ(entriesOf(work()), (std::vector<std::string>{"Ransu.ini", "Ransu.ini.lock"}));
    EXPECT_NE(tolvan::format::ReadWholeFile(work() / "Ransu.ini"),
              tolvan::format::ReadWholeFile(dataFolder / "Ransu.ini"));
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

// The JSON report without what only one of the two engines gives: the engine's name, the
// protocols' glandular-tissue doses (tolvan-engine weights each deposit, sub_Tolvan_6's
// report a ratio over the spectrum) and the figures per incident air kerma.
std::string withoutEngineSpecificKeys(const std::string& json)
{
    std::istringstream lines(json);
    std::string kept, skipUntil;
    for (std::string line; std::getline(lines, line);) {
        if (!skipUntil.empty()) {
            if (line.rfind(skipUntil, 0) == 0)
                skipUntil.clear();
            continue;
        }
        const std::size_t indent = line.find_first_not_of(' ');
        const std::string key = indent == std::string::npos ? "" : line.substr(indent);
        if (key.rfind("\"engine\"", 0) == 0 || key.rfind("\"glandular_tissue", 0) == 0 ||
            key.rfind("\"per_incident_air_kerma\"", 0) == 0) {
            if (line.back() == '{')
                skipUntil = std::string(indent, ' ') + "}";
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

// tolvan-engine runs the classic configuration by default and gives sub_Tolvan_6's figures
// to the last digit (air kerma, the three doses, the depth dose, their errors) and the
// same next generator state; a single shard, batches and another beam and phantom alike.
TEST_F(RealEngine, TolvanEngineGivesSubTolvan6sFiguresAndStateInTheClassicConfiguration)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--histories", "1e5", "--shards", "1"},
        {"--histories", "2e5", "--batches", "2", "--thickness", "45", "--glandular", "30"},
        {"--histories", "123456", "--target", "w", "--kv", "28", "--thickness", "9", "--glandular", "100"},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::map<bool, testing::DriverRun> runs;
        for (const bool classicEngine : {false, true}) {
            const auto folder = work() / (std::to_string(c) + (classicEngine ? "-sub_Tolvan_6" : "-tolvan-engine"));
            std::filesystem::create_directories(folder);
            std::vector<std::string> arguments = {"dose", "--json", "--pdd", "--rng-state",
                                                  (folder / "Ransu.ini").string()};
            arguments.insert(arguments.end(), cases[c].begin(), cases[c].end());
            if (classicEngine)
                arguments.push_back("--sub-tolvan-6");
            runs[classicEngine] = Run(arguments);
            ASSERT_EQ(runs[classicEngine].exitStatus, 0) << runs[classicEngine].errors;
        }
        const std::string& general = runs[false].output;
        const std::string& seed = runs[true].output;
        EXPECT_NE(general.find("\"engine\": \"tolvan-engine\""), std::string::npos) << general;
        EXPECT_NE(seed.find("\"engine\": \"sub_Tolvan_6\""), std::string::npos) << seed;
        EXPECT_EQ(withoutEngineSpecificKeys(general), withoutEngineSpecificKeys(seed)) << "case " << c;
        EXPECT_EQ(tolvan::format::ReadWholeFile(work() / (std::to_string(c) + "-tolvan-engine") / "Ransu.ini"),
                  tolvan::format::ReadWholeFile(work() / (std::to_string(c) + "-sub_Tolvan_6") / "Ransu.ini"))
            << "case " << c;
        // Only tolvan-engine scores the incident air kerma; the glandular-tissue dose
        // weighted per deposit is the ratio's within the noise of so few histories.
        EXPECT_NE(general.find("\"per_incident_air_kerma\": {"), std::string::npos);
        EXPECT_NE(seed.find("\"per_incident_air_kerma\": null"), std::string::npos);
        EXPECT_NEAR(jsonNumber(general, "glandular_tissue_average_dose") /
                        jsonNumber(seed, "glandular_tissue_average_dose"),
                    1.0, 0.005)
            << "case " << c;
    }
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

TEST_F(RealEngine, ASmallTableGridIsLaidOutUnderItsHeadsAndDoesNotDependOnTheJobCount)
{
    const std::vector<std::string> grid = {"tables", "--combinations", "MoMo",  "--thicknesses",
                                           "20,50",  "--glandulars",   "10,50", "--kvs",
                                           "24,34",  "--histories",    "1e5"};
    std::vector<std::string> parallel = grid, serial = grid;
    parallel.insert(parallel.end(), {"-j", "3", "--out", (work() / "parallel").string()});
    serial.insert(serial.end(), {"-j", "1", "--out", (work() / "serial").string()});
    std::filesystem::create_directories(work() / "parallel");
    std::filesystem::create_directories(work() / "serial");
    const auto run = Run(parallel);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    ASSERT_EQ(Run(serial).exitStatus, 0);

    const std::string table = tolvan::format::ReadWholeFile(work() / "parallel" / "MoMo.data");
    EXPECT_EQ(tolvan::format::ReadWholeFile(work() / "serial" / "MoMo.data"), table);
    EXPECT_EQ(entriesOf(work() / "parallel"), std::vector<std::string>{"MoMo.data"});

    // Two lines for 20 mm, an empty line, two for 50 mm; four numbers a line, each at
    // its column, each a dose per 1 mGy of air kerma.
    std::vector<std::string> lines;
    std::istringstream stream(table);
    for (std::string line; std::getline(stream, line);) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 5u) << table;
    EXPECT_EQ(lines[2], "");
    for (const std::size_t i : {0u, 1u, 3u, 4u}) {
        for (int voltage = 0; voltage < 2; ++voltage) {
            for (const bool average : {false, true}) {
                const std::size_t column = static_cast<std::size_t>(tableNumberColumn(voltage, average));
                ASSERT_GE(lines[i].size(), column + 5) << lines[i];
                const std::string number = lines[i].substr(column, 5);
                EXPECT_TRUE(std::regex_match(number, std::regex("[0-9]\\.[0-9]{3}"))) << lines[i];
                EXPECT_GT(std::stod(number), 0.0) << lines[i];
                EXPECT_LT(std::stod(number), 1.5) << lines[i];
                EXPECT_TRUE(column == 0 || lines[i][column - 1] == ' ') << lines[i];
            }
        }
    }
    EXPECT_TRUE(entriesOf(temporary()).empty());
}

}  // namespace
}  // namespace tolvan::dose
