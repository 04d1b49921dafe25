/*
 * Checks the readers of MUs3.dat and Mo-STP.dat on text built in memory, then LoadDataTables on
 * files written to a scratch folder. The two text builders give well-formed input, and the tests
 * of bad input shorten it, shift its end energies or overwrite one number found by searching.
 * ErrorOf turns the exception into a string that is compared whole, so rewording a reader's
 * message fails here.
 */
#include "tolvan/spectrum/data_tables.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include "fixture_tables.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"

namespace tolvan::spectrum {
namespace {

namespace fs = std::filesystem;

// A MUs3.dat whose number in row i, position p is i + p / 100, so that
// every array and bin can be told apart.
std::string NumberedMus3(int rows = 250, const char* separator = " ")
{
    std::string text = "E, Mo, Rh, Al, Be, -, air, en-air, PC, W 12 34\r\n";
    for (int i = 1; i <= rows; ++i) {
        for (int p = 1; p <= 10; ++p) {
            // The padding zero keeps the items apart: without it items 1 and 10 of row 17 would
            // both be the number 17.1.
            text += std::to_string(i) + "." + (p < 10 ? "0" : "") + std::to_string(p);
            // Row 5 is split over two lines: the reader does not look at line ends.
            text += (i == 5 && p == 4) ? "\r\n" : separator;
        }
        text += "\r\n";
    }
    return text;
}

// Another exception type passes through and fails the test; a read that succeeds gives "(no
// error)", which matches none of the expected messages.
std::string ErrorOf(auto&& read)
{
    try {
        read();
    } catch (const SpectrumError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ReadAttenuationTables, FillsTheNineArraysInFileOrderAsAStream)
{
    for (const char* separator : {" ", ",", ", ", "\t"}) {
        const AttenuationTables t = ReadAttenuationTables(NumberedMus3(250, separator));
        const EnergyArray* arrays[] = {&t.MuMo,  &t.MuRh,    &t.MuAl, &t.MuBe, &t.MuSpare,
                                       &t.MuAir, &t.MuEnAir, &t.MuPC, &t.MuW};
        // Bins 5 and 6 show whether the reader keeps its place across the line break inside row 5.
        for (int bin : {1, 5, 6, 87, 250}) {
            for (int a = 0; a < 9; ++a) {
                // Item 1 of a row goes into none of the nine arrays, so array a holds item a + 2:
                // MuW (a = 8) must give 87.10 in bin 87.
                EXPECT_DOUBLE_EQ((*arrays[a])[bin], bin + (a + 2) / 100.0) << "bin " << bin << ", array " << a;
            }
        }
    }
}

TEST(ReadAttenuationTables, NamesTheFileAndItemOfAShortOrNonNumericFile)
{
    EXPECT_EQ(ErrorOf([] { ReadAttenuationTables(NumberedMus3(249)); }),
              "MUs3.dat: the file ends before row 250, item 1");
    std::string bad = NumberedMus3();
    bad.replace(bad.find("17.08"), 5, "17.0x");
    EXPECT_EQ(ErrorOf([&] { ReadAttenuationTables(bad); }),
              "MUs3.dat, line 19: row 17, item 8 is not a number (\"17.0x\")");
    bad.replace(bad.find("17.0x"), 5, "17.0\x1b");  // an escape byte reaches no terminal
    EXPECT_EQ(ErrorOf([&] { ReadAttenuationTables(bad); }),
              "MUs3.dat, line 19: row 17, item 8 is not a number (\"17.0\\x1b\")");
    EXPECT_EQ(ErrorOf([] { ReadAttenuationTables(""); }), "MUs3.dat: the file ends before row 1, item 1");
}

std::string StoppingPowerText(int rows, double firstEnergy = 0.5, double lastEnergy = 60.0)
{
    std::string text = "T, S  1,2,3\r\n";
    for (int k = 0; k < rows; ++k) {
        // Row 20 (k = 19) lands on lastEnergy whatever the row count; further rows go on past it
        // in equal steps.
        const double e = firstEnergy + (lastEnergy - firstEnergy) * k / 19.0;
        text += std::to_string(e) + "  " + std::to_string(100.0 / (1.0 + e)) + "\r\n";
    }
    return text;
}

TEST(ReadStoppingPowerTable, ReadsTwentyPairsAndIgnoresLaterRows)
{
    const StoppingPowerRows rows = ReadStoppingPowerTable(StoppingPowerText(25));
    EXPECT_NEAR(rows[0].energy, 0.5, 1e-6);
    EXPECT_NEAR(rows[19].energy, 60.0, 1e-6);
    EXPECT_NEAR(rows[19].stoppingPower, 100.0 / 61.0, 1e-6);
}

TEST(ReadStoppingPowerTable, RefusesTablesTheLookupCannotUse)
{
    EXPECT_EQ(ErrorOf([] { ReadStoppingPowerTable(StoppingPowerText(19)); }),
              "Mo-STP.dat: the file ends before row 20, item 1");
    EXPECT_EQ(ErrorOf([] { ReadStoppingPowerTable(StoppingPowerText(20, 1.5)); }),
              "Mo-STP.dat: row 1: the first energy must be at most 1 keV");
    EXPECT_EQ(ErrorOf([] { ReadStoppingPowerTable(StoppingPowerText(20, 0.5, 45.0)); }),
              "Mo-STP.dat: row 20: the last energy must be at least 50 keV");
    std::string descending = StoppingPowerText(20);
    // The default step is 59.5 / 19, so row 2 starts as 3.631579 and becomes 0.131579, below row
    // 1's 0.5.
    descending.replace(descending.find("3.6"), 3, "0.1");  // row 2's energy 3.6...
    EXPECT_EQ(ErrorOf([&] { ReadStoppingPowerTable(descending); }), "Mo-STP.dat: row 2: the energies must ascend");
    std::string negative = StoppingPowerText(20);
    // The search starts at the first line end because the header has a double space of its own.
    negative.replace(negative.find("  ", negative.find("\r\n")), 2, "  -");  // row 1's stopping power
    EXPECT_EQ(ErrorOf([&] { ReadStoppingPowerTable(negative); }),
              "Mo-STP.dat: row 1 must hold a positive energy and stopping power");
}

TEST(LoadDataTables, ReadsBothFilesOfAFolderAndNamesAMissingOne)
{
    const tolvan::testing::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    EXPECT_EQ(ErrorOf([&] { LoadDataTables(folder); }), "MUs3.dat: cannot be opened for reading");
    // Binary mode keeps the text's \r\n as it is on Windows. The temporary stream closes at the
    // end of the statement, so the file is complete before the next load.
    std::ofstream(folder / "MUs3.dat", std::ios::binary) << testing::FixtureMus3Text();
    EXPECT_EQ(ErrorOf([&] { LoadDataTables(folder); }), "Mo-STP.dat: cannot be opened for reading");
    std::ofstream(folder / "Mo-STP.dat", std::ios::binary) << testing::FixtureMoStpText();
    const DataTables tables = LoadDataTables(folder);
    // Built from the same text without the disk, so exact equality is the right check.
    const DataTables expected = testing::FixtureTables();
    EXPECT_EQ(tables.attenuation.MuW, expected.attenuation.MuW);
    EXPECT_EQ(tables.StoppingPowerTable[19].energy, expected.StoppingPowerTable[19].energy);
}

}  // namespace
}  // namespace tolvan::spectrum
