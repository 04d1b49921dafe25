// tolvan-batch with the real sub_Tolvan_6: a small dose calculation and a small table.

#include "real_engine_fixture.h"
#include "table_layout.h"

#include "tolvan/format/whole_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

namespace batch {
namespace {

using testing::EntriesOf;

TEST_F(RealEngine, ADefaultDoseCalculationOfOneHundredThousandHistoriesGivesAPlausibleAgd) {
    const auto run = Run({"dose", "--histories", "1e5", "--json"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    const double agd = JsonNumber(run.Output, "average_glandular_dose");
    EXPECT_TRUE(std::isfinite(agd)) << run.Output;
    EXPECT_GT(agd, 0.0);
    EXPECT_LT(agd, 1.0);
    EXPECT_GT(JsonNumber(run.Output, "simulated_air_kerma_mGy"), 0.0);
    EXPECT_GT(JsonNumber(run.Output, "hvl_mm_al"), 0.0);
    // The engine's new state replaces ./Ransu.ini; its run directory is gone.
    EXPECT_EQ(EntriesOf(Work()), (std::vector<std::string>{"Ransu.ini", "Ransu.ini.lock"}));
    EXPECT_NE(tolvan::format::ReadWholeFile(Work() / "Ransu.ini"),
              tolvan::format::ReadWholeFile(DataFolder / "Ransu.ini"));
    EXPECT_TRUE(EntriesOf(Temporary()).empty());
}

TEST_F(RealEngine, ASmallTableGridIsLaidOutUnderItsHeadsAndDoesNotDependOnTheJobCount) {
    const std::vector<std::string> grid = {"tables", "--combinations", "MoMo", "--thicknesses", "20,50",
                                           "--glandulars", "10,50", "--kvs", "24,34", "--histories", "1e5"};
    std::vector<std::string> parallel = grid, serial = grid;
    parallel.insert(parallel.end(), {"-j", "3", "--out", (Work() / "parallel").string()});
    serial.insert(serial.end(), {"-j", "1", "--out", (Work() / "serial").string()});
    std::filesystem::create_directories(Work() / "parallel");
    std::filesystem::create_directories(Work() / "serial");
    const auto run = Run(parallel);
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    ASSERT_EQ(Run(serial).ExitStatus, 0);

    const std::string table = tolvan::format::ReadWholeFile(Work() / "parallel" / "MoMo.data");
    EXPECT_EQ(tolvan::format::ReadWholeFile(Work() / "serial" / "MoMo.data"), table);
    EXPECT_EQ(EntriesOf(Work() / "parallel"), std::vector<std::string>{"MoMo.data"});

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
                const std::size_t column = static_cast<std::size_t>(TableNumberColumn(voltage, average));
                ASSERT_GE(lines[i].size(), column + 5) << lines[i];
                const std::string number = lines[i].substr(column, 5);
                EXPECT_TRUE(std::regex_match(number, std::regex("[0-9]\\.[0-9]{3}"))) << lines[i];
                EXPECT_GT(std::stod(number), 0.0) << lines[i];
                EXPECT_LT(std::stod(number), 1.5) << lines[i];
                EXPECT_TRUE(column == 0 || lines[i][column - 1] == ' ') << lines[i];
            }
        }
    }
    EXPECT_TRUE(EntriesOf(Temporary()).empty());
}

}  // namespace
}  // namespace batch
