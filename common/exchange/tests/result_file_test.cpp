#include "tolvan/exchange/result_file.h"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace frontend {
namespace {

const std::string Zeros9 =
    "   .0000E+00   .0000E+00   .0000E+00   .0000E+00   .0000E+00   .0000E+00   .0000E+00   .0000E+00   .0000E+00";

// An F2B.dat as the engine writes it: four "(E11.4)" lines, then 50 "(I3,9E12.4)" rows,
// here with values in layers 1 and 45 and zeros elsewhere (a 4.5-cm phantom).
std::string EngineResultText(const std::string& header3 = "  .6016E+00")
{
    std::string text = "  .1234E-03\r\n  .1000E+01\r\n" + header3 + "\r\n  .4210E+00\r\n";
    for (int layer = 1; layer <= 50; ++layer) {
        char number[4];
        std::snprintf(number, sizeof number, "%3d", layer);
        if (layer == 1) {
            text += std::string(number) +
                "   .8500E+00   .1400E+00   .9900E+00   .8600E+00   .1400E+00   .1000E+01"
                "   .8100E+00   .1300E+00   .9400E+00\r\n";
        } else if (layer == 45) {
            text += std::string(number) +
                "   .1100E+00   .2000E-01   .1300E+00   .1200E+00   .2100E-01   .1410E+00"
                "   .9000E-01   .1900E-01   .1090E+00\r\n";
        } else {
            text += std::string(number) + Zeros9 + "\r\n";
        }
    }
    return text;
}

TEST(ResultFile, HeaderAndDepthDoseTableAreTakenInFileOrder)
{
    tolvan::testing::ScratchFolder folder;
    tolvan::exchange::writeWholeFile(folder.path() / "F2B.dat", EngineResultText());
    const EngineResult result = ReadResultFile(folder.path());
    EXPECT_DOUBLE_EQ(result.AirKerma, 1.234e-4);
    EXPECT_DOUBLE_EQ(result.ReferenceDose, 1.0);
    EXPECT_DOUBLE_EQ(result.MaxGlandularDose, 0.6016);
    EXPECT_DOUBLE_EQ(result.AverageGlandularDose, 0.421);

    struct Cell {
        int region, component, bin;
        double pdd;
    };
    const Cell cells[] = {
        {1, 1, 1, 0.85},   {1, 2, 1, 0.14}, {1, 0, 1, 0.99}, {2, 1, 1, 0.86}, {2, 2, 1, 0.14},
        {2, 0, 1, 1.0},    {3, 1, 1, 0.81}, {3, 2, 1, 0.13}, {3, 0, 1, 0.94}, {2, 0, 45, 0.141},
        {3, 2, 45, 0.019}, {1, 0, 46, 0.0}, {3, 0, 50, 0.0},
    };
    for (const Cell& cell : cells) {
        EXPECT_DOUBLE_EQ(result.DepthDose(cell.region, cell.component, cell.bin), cell.pdd)
            << "region " << cell.region << ", component " << cell.component << ", bin " << cell.bin;
    }
    EXPECT_EQ(result.Rows[44][0], 45.0);
}

TEST(ResultFile, FaultsNameTheFileAndWhatIsWrong)
{
    struct FaultCase {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string full = EngineResultText();
    const FaultCase faults[] = {
        {"a run that divided by zero", EngineResultText("        NaN"),
         "F2B.dat: line 3: item 3 \"NaN\" is not a number"},
        {"a file cut after the header", full.substr(0, 4 * 13),
         "F2B.dat: the file ends after 4 numbers; 504 are needed"},
        {"an empty file", "", "F2B.dat: the file ends after 0 numbers; 504 are needed"},
    };
    for (const FaultCase& fault : faults) {
        tolvan::testing::ScratchFolder folder;
        tolvan::exchange::writeWholeFile(folder.path() / "F2B.dat", fault.text);
        try {
            ReadResultFile(folder.path());
            ADD_FAILURE() << fault.name << " was read";
        } catch (const tolvan::format::FileError& error) {
            EXPECT_STREQ(error.what(), fault.message) << fault.name;
        }
    }
}

TEST(ResultFile, AMissingFileIsNamed)
{
    tolvan::testing::ScratchFolder folder;
    try {
        ReadResultFile(folder.path());
        FAIL() << "a missing file was read";
    } catch (const tolvan::format::FileError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("F2B.dat: cannot be opened", 0), 0u) << error.what();
    }
}

}  // namespace
}  // namespace frontend
