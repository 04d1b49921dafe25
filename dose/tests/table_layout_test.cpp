#include "tolvan/dose/table_layout.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace tolvan::dose {
namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "the last line has no CR LF";
    return lines;
}

TEST(TableLayout, EveryNumberLiesBetweenTheRulesOfItsColumnInTheTableFont)
{
    const std::vector<double>& rules = tableColumnRules();
    constexpr double numberTwips = 5 * 157.5;  // "0.000" in half-width characters of 157.5 twips
    for (int voltage = 0; voltage < 6; ++voltage) {
        for (const bool average : {false, true}) {
            const int column = 2 * voltage + (average ? 1 : 0);
            const double left = tableColumnTwips(tableNumberColumn(voltage, average));
            EXPECT_GE(left, rules[column] + 60) << "column " << column;
            EXPECT_LE(left + numberTwips, rules[column + 1] - 60) << "column " << column;
        }
    }
    // The first number starts right after the window's 18 blanks (2835 twips), under
    // the first head at 2880.
    EXPECT_EQ(tableNumberColumn(0, false), 0);
    EXPECT_EQ(tableColumnTwips(0), 2835.0);
}

TEST(TableLayout, ASmallGridIsWrittenLineByLineWithAnEmptyLineBetweenThicknesses)
{
    const TableValues values = {
        {{{0.5432, 0.1234}, {0.6, 0.2}}, {{0.4321, 0.0987}, {0.47, 0.15}}},
        {{{0.3001, 0.0555}, {0.35, 0.08}}, {{1.2345, 0.9996}, {0.0, 0.0004}}},
    };
    EXPECT_EQ(tableFileText(values),
              "0.543  0.123  0.600  0.200\r\n"
              "0.432  0.099  0.470  0.150\r\n"
              "\r\n"
              "0.300  0.056  0.350  0.080\r\n"
              "1.235  1.000  0.000  0.000\r\n");
}

TEST(TableLayout, TheSuppliedGridGivesNineteenLinesOfTwelveNumbers)
{
    TableValues values(4, std::vector<std::vector<TablePoint>>(4, std::vector<TablePoint>(6, {0.512, 0.187})));
    const std::vector<std::string> lines = linesOf(tableFileText(values));
    ASSERT_EQ(lines.size(), 19u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 4 || i == 9 || i == 14) {
            EXPECT_EQ(lines[i], "") << "line " << i + 1;
            continue;
        }
        for (int voltage = 0; voltage < 6; ++voltage) {
            EXPECT_EQ(lines[i].substr(tableNumberColumn(voltage, false), 5), "0.512") << "line " << i + 1;
            EXPECT_EQ(lines[i].substr(tableNumberColumn(voltage, true), 5), "0.187") << "line " << i + 1;
        }
        std::istringstream numbers(lines[i]);
        int count = 0;
        for (std::string number; numbers >> number;)
            ++count;
        EXPECT_EQ(count, 12) << "line " << i + 1;
    }
}

}  // namespace
}  // namespace tolvan::dose
