#include "tolvan/exchange/history_file.h"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

namespace frontend {
namespace {

struct HistoryCase {
    double count;
    const char* text;
    double readBack;  // what the engine and the evaluation read: four significant digits
};

class HistoryCounts : public ::testing::TestWithParam<HistoryCase> { };

TEST_P(HistoryCounts, WrittenToFourSignificantDigitsAndReadBackRounded)
{
    const HistoryCase& c = GetParam();
    EXPECT_EQ(HistoryFileText(c.count), c.text);
    tolvan::testing::ScratchFolder folder;
    WriteHistoryFile(folder.path(), c.count);
    EXPECT_EQ(tolvan::format::ReadWholeFile(folder.path() / "HIST.dat"), c.text);
    EXPECT_EQ(ReadHistoryFile(folder.path()), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(Counts, HistoryCounts,
                         ::testing::Values(HistoryCase{100000000, "1.000E+08\r\n", 1e8},
                                           HistoryCase{123456789, "1.235E+08\r\n", 1.235e8},
                                           HistoryCase{5000, "5.000E+03\r\n", 5000}, HistoryCase{0, "0.000E+00\r\n", 0},
                                           HistoryCase{-1000, "-1.000E+03\r\n", -1000},
                                           HistoryCase{99995, "1.000E+05\r\n", 1e5}));

TEST(HistoryFile, AnItemThatIsNotANumberIsNamedWithItsLine)
{
    tolvan::testing::ScratchFolder folder;
    tolvan::exchange::writeWholeFile(folder.path() / "HIST.dat", "\r\n1.0E+0x\r\n");
    try {
        ReadHistoryFile(folder.path());
        FAIL() << "a malformed count was read";
    } catch (const tolvan::format::FileError& error) {
        EXPECT_STREQ(error.what(), "HIST.dat: line 2: item 1 \"1.0E+0x\" is not a number");
    }
}

}  // namespace
}  // namespace frontend
