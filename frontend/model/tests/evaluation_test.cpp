/*
 * Checks the evaluation from its text lines up to the files on disk. The first tests call
 * BuildSettingsLines with values made in memory, one for the whole set of slots and one table for
 * single lines. The next ones check the settings box and the joining of description and doses. The
 * last writes real exchange files into a scratch folder and reads them back through
 * ReadRunDescription.
 */
#include "frontend/model/evaluation.h"

#include "frontend/model/calendar_date.h"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace frontend {
namespace {

// The exposure of a default molybdenum run: 16 degrees target angle, 6 degrees tilt,
// 0.8 mm Be, 0.03 mm Mo, 30 kV.
ExposureConditions DefaultConditions()
{
    ExposureConditions c;
    // Code 0 stands for molybdenum. Aluminium and rhodium keep their defaults, which the expected
    // lines show as 0.000 mm.
    c.TargetCode = 0;
    c.TargetAngle = 16;
    c.TiltAngle = 6;
    c.BerylliumCm = 0.08;
    c.MolybdenumCm = 0.003;
    c.TubeVoltage = 30;
    return c;
}

TEST(SettingsLines, DefaultRunGivesTheTwelveLinesInTheirSlots)
{
    const SettingsLineSlots lines = BuildSettingsLines(DefaultConditions(), 4.5, 50, 1e8);
    // The empty texts at slots 4, 13 and 14 count too: they check that the unused slots stay
    // empty.
    const SettingsLineSlots expected = {"ターゲット：モリブデン",
                                        "ターゲット角度 = 16.0[度]",
                                        "管球傾斜角度   = 6.0[度]",
                                        "管電圧 = 30.0 [kV]",
                                        "",
                                        "固有フィルタ (Be) = 0.800 [mm]",
                                        "固有フィルタ (Al) = 0.000 [mm]",
                                        "付加フィルタ (Mo) = 0.030 [mm]",
                                        "付加フィルタ (Rh) = 0.000 [mm]",
                                        "被射体厚 = 4.5 [cm]",
                                        "乳腺割合 = 50 [%]",
                                        "空気カーマ(60cm) = 1.0 [mGy]",
                                        "ヒストリー数 = 1.00E+08",
                                        "",
                                        ""};
    // EXPECT_EQ goes on after a mismatch, so one run reports each wrong slot by its number.
    for (int slot = 0; slot < SettingsSlotCount; ++slot)
        EXPECT_EQ(lines[slot], expected[slot]) << "slot " << slot;
}

// One row of the table: the inputs that vary, the slot to look at and the text expected there.
// Angles and filters come from DefaultConditions.
struct LineCase {
    const char* name;
    double targetCode, tubeVoltage, thickness, glandular, historyCount;
    int slot;
    const char* text;
};

class SettingsLine : public ::testing::TestWithParam<LineCase> { };

TEST_P(SettingsLine, ShowsTheValueInItsPattern)
{
    const LineCase& c = GetParam();
    ExposureConditions conditions = DefaultConditions();
    conditions.TargetCode = c.targetCode;
    conditions.TubeVoltage = c.tubeVoltage;
    EXPECT_EQ(BuildSettingsLines(conditions, c.thickness, c.glandular, c.historyCount)[c.slot], c.text);
}

// The rows probe the edges of the patterns: 9.5 kV is padded to 09.5, 100 percent grows past the
// two digits of #00, and 1.235e8 is rounded up to 1.24E+08. The name field becomes part of the
// test's name, so it must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SettingsLine,
                         ::testing::Values(LineCase{"molybdenum", 0, 30, 4.5, 50, 1e8, 0, "ターゲット：モリブデン"},
                                           LineCase{"tungsten", 1, 30, 4.5, 50, 1e8, 0, "ターゲット：タングステン"},
                                           LineCase{"voltage30", 0, 30, 4.5, 50, 1e8, 3, "管電圧 = 30.0 [kV]"},
                                           LineCase{"voltage15", 0, 15, 4.5, 50, 1e8, 3, "管電圧 = 15.0 [kV]"},
                                           LineCase{"voltage9_5", 0, 9.5, 4.5, 50, 1e8, 3, "管電圧 = 09.5 [kV]"},
                                           LineCase{"glandular100", 0, 30, 4.5, 100, 1e8, 10, "乳腺割合 = 100 [%]"},
                                           LineCase{"glandular10", 0, 30, 4.5, 10, 1e8, 10, "乳腺割合 = 10 [%]"},
                                           LineCase{"thickness2", 0, 30, 2.0, 50, 1e8, 9, "被射体厚 = 2.0 [cm]"},
                                           LineCase{"histories", 0, 30, 4.5, 50, 1.235e8, 12,
                                                    "ヒストリー数 = 1.24E+08"}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(SettingsBox, DateLineThenTheUsedSlotsEachAfterTwoBlanks)
{
    const SettingsLineSlots lines = BuildSettingsLines(DefaultConditions(), 4.5, 50, 1e8);
    const auto box = SettingsBoxLines(DateText({2026, 3, 7}), lines);
    EXPECT_EQ(box[0], "  03-07-2026");
    EXPECT_EQ(box[1], "  ターゲット：モリブデン");
    EXPECT_EQ(box[4], "  管電圧 = 30.0 [kV]");
    // Slot 5 comes right after slot 3 in box[4]; no blank line stands for the unused slot 4.
    EXPECT_EQ(box[5], "  固有フィルタ (Be) = 0.800 [mm]");
    EXPECT_EQ(box[12], "  ヒストリー数 = 1.00E+08");
}

TEST(EvaluatedRecord, TakesTheDosesAndTheTableAndTheRatio)
{
    RunDescription run;
    run.PhantomThickness = 2.0;
    EngineResult engine;
    engine.ReferenceDose = 0.8;
    engine.MaxGlandularDose = 0.6;
    engine.AverageGlandularDose = 0.2;
    // After the leading 1 come three values for each region: component 1, component 2 and then the
    // total, component 0. Region 1 is therefore 0.85, 0.14, 0.99, and region 3 ends with its total
    // of 0.94.
    engine.Rows[0] = {1, 0.85, 0.14, 0.99, 0.86, 0.14, 1.0, 0.81, 0.13, 0.94};
    const ResultRecord record = EvaluatedRecord(run, engine, 1.0);
    // 0.2 / 0.8 may differ from 0.25 in the last bits, so this check allows for rounding; the
    // copied values below must match exactly.
    EXPECT_DOUBLE_EQ(record.MeanPddRatio, 0.25);
    EXPECT_EQ(record.Pdd(1, 1, 1), 0.85);
    EXPECT_EQ(record.Pdd(1, 2, 1), 0.14);
    EXPECT_EQ(record.Pdd(2, 0, 1), 1.0);
    EXPECT_EQ(record.Pdd(3, 0, 1), 0.94);
    EXPECT_EQ(record.PhantomThickness, 2.0);
    EXPECT_EQ(record.ReferenceAirKerma, 1.0);
}

TEST(EvaluatedRecord, ReferenceDoseOfZeroGivesARatioOfZeroNotANumberThatIsNone)
{
    // The reference dose keeps its default, which this test needs to be 0. A plain 0.2 / 0 would
    // give infinity.
    EngineResult engine;
    engine.AverageGlandularDose = 0.2;
    const ResultRecord record = EvaluatedRecord(RunDescription{}, engine, 1.0);
    EXPECT_EQ(record.MeanPddRatio, 0.0);
}

TEST(RunDescription, ReadsTheThreeFilesAndNamesAMissingOne)
{
    tolvan::testing::ScratchFolder folder;
    tolvan::exchange::writeWholeFile(
        folder.path() / "AGD-temp.txt",
        " 1 \r\n16.0\r\n06.0\r\n00.0800\r\n00.0000\r\n00.0000\r\n00.0050\r\n60.00\r\n00.1500\r\n28.0\r\n");
    // The glandularity index of 10 comes first, then the thickness of 2.0 cm; the index shows up
    // below as 100 percent.
    tolvan::exchange::writeWholeFile(folder.path() / "Phantom.dat", "10\r\n 2.0\r\n");
    // With the first two files in place the reading gets as far as HIST.dat, so the error must
    // name that one.
    try {
        ReadRunDescription(folder.path());
        // ADD_FAILURE does not end the test, so the complete read further down is still checked.
        ADD_FAILURE() << "read without HIST.dat";
    } catch (const tolvan::format::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("HIST.dat"), std::string::npos) << error.what();
    }
    tolvan::exchange::writeWholeFile(folder.path() / "HIST.dat", "1.235E+08\r\n");
    const RunDescription run = ReadRunDescription(folder.path());
    EXPECT_EQ(run.PhantomThickness, 2.0);
    EXPECT_EQ(run.GlandularPercent, 100.0);
    EXPECT_EQ(run.SettingsLines[0], "ターゲット：タングステン");
    EXPECT_EQ(run.SettingsLines[3], "管電圧 = 28.0 [kV]");
    // The file holds 00.0050 cm of rhodium, which is 0.05 mm.
    EXPECT_EQ(run.SettingsLines[8], "付加フィルタ (Rh) = 0.050 [mm]");
    EXPECT_EQ(run.SettingsLines[10], "乳腺割合 = 100 [%]");
    EXPECT_EQ(run.SettingsLines[12], "ヒストリー数 = 1.24E+08");
}

}  // namespace
}  // namespace frontend
