#include "tolvan/exchange/conditions_file.h"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

namespace frontend {
namespace {

TEST(ConditionsFile, TheDefaultMolybdenumConditionsAreReadAsTenNumbers)
{
    tolvan::testing::ScratchFolder folder;
    tolvan::exchange::writeWholeFile(
        folder.path() / "AGD-temp.txt",
        " 0 \r\n16.0\r\n06.0\r\n00.0800\r\n00.0000\r\n00.0030\r\n00.0000\r\n60.00\r\n00.1500\r\n30.0\r\n");
    const ExposureConditions c = ReadConditionsFile(folder.path());
    EXPECT_TRUE(c.IsMolybdenumTarget());
    EXPECT_EQ(c.TargetAngle, 16.0);
    EXPECT_EQ(c.TiltAngle, 6.0);
    EXPECT_EQ(c.BerylliumCm, 0.08);
    EXPECT_EQ(c.AluminiumCm, 0.0);
    EXPECT_EQ(c.MolybdenumCm, 0.003);
    EXPECT_EQ(c.RhodiumCm, 0.0);
    EXPECT_EQ(c.AirGapCm, 60.0);
    EXPECT_EQ(c.PlateCm, 0.15);
    EXPECT_EQ(c.TubeVoltage, 30.0);
}

TEST(ConditionsFile, ItemsMaySitOnOneLineSeparatedByCommasAndAnyTargetButZeroIsTungsten)
{
    tolvan::testing::ScratchFolder folder;
    tolvan::exchange::writeWholeFile(folder.path() / "AGD-temp.txt", "2, 16 6 .08 0 0 .0025 60 .15 28");
    const ExposureConditions c = ReadConditionsFile(folder.path());
    EXPECT_FALSE(c.IsMolybdenumTarget());
    EXPECT_EQ(c.RhodiumCm, 0.0025);
    EXPECT_EQ(c.TubeVoltage, 28.0);
}

TEST(ConditionsFile, AShortFileIsReportedWithTheCountOfNumbersFound)
{
    tolvan::testing::ScratchFolder folder;
    tolvan::exchange::writeWholeFile(folder.path() / "AGD-temp.txt", " 0 \r\n16.0\r\n06.0\r\n");
    EXPECT_THROW(
        {
            try {
                ReadConditionsFile(folder.path());
            } catch (const tolvan::format::FileError& error) {
                EXPECT_STREQ(error.what(), "AGD-temp.txt: the file ends after 3 numbers; 10 are needed");
                throw;
            }
        },
        tolvan::format::FileError);
}

}  // namespace
}  // namespace frontend
