// The units' tomosynthesis sweeps of data/: the supplied table and what it refuses.

#include "tolvan/audit/unit_sweeps.hpp"

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tolvan::audit {
namespace {

TEST(UnitSweeps, TheSuppliedTableAndItsRefusals)
{
    const auto rows = readUnitSweeps(std::filesystem::path(TOLVAN_DATA_DIR) / unitSweepsFileName);
    ASSERT_FALSE(rows.empty());
    const auto hologic = findUnitSweep(rows, " hologic", "SELENIA DIMENSIONS ");
    ASSERT_TRUE(hologic);
    EXPECT_EQ(hologic->projections, 15);
    EXPECT_EQ(hologic->sweepDeg, 15.0);  // the table's half-angle 7.5 deg, both sides
    EXPECT_FALSE(findUnitSweep(rows, "Hologic", "Selenia"));
    tolvan::testing::ScratchFolder folder;
    const auto table = folder.path() / "sweeps.tsv";
    for (const auto& [row, message] :
         {std::pair{"Acme\tTomo\t61\t7.5\t-\tsource", "line 2: projections is not a number from 1 to 60: 61"},
          {"Acme\tTomo\t15\t70\t-\tsource", "line 2: arc_deg is not a number from 0 to 60: 70"},
          {"Acme\tTomo\t15.5\t7.5\t-\tsource", "line 2: projections is not a whole number"},
          {"Acme\tTomo\t15", "line 2: 6 tab-separated fields expected"}}) {
        std::ofstream(table) << "manufacturer\tmodel\tprojections\tarc_deg\taxis_height_mm\tsource\r\n"
                             << row << "\r\n";
        try {
            readUnitSweeps(table);
            ADD_FAILURE() << row;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    EXPECT_TRUE(readUnitSweeps(folder.path() / "none.tsv").empty());
}

}  // namespace
}  // namespace tolvan::audit
