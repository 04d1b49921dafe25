#include "tolvan/format/number_pattern.hpp"

#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "comma_locale.hpp"

namespace tolvan::format {
namespace {

struct PatternCase {
    double value;
    const char* pattern;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const PatternCase& c)
{
    return os << c.value << " in \"" << c.pattern << "\"";
}

class PatternTable : public testing::CommaLocaleTest, public ::testing::WithParamInterface<PatternCase> { };

TEST_P(PatternTable, WritesTheExpectedText)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(FormatNumber(c.value, c.pattern), c.text);
}

// The history count, the dose boxes and the spectrum file: exponent patterns.
INSTANTIATE_TEST_SUITE_P(
    Exponent, PatternTable,
    ::testing::Values(PatternCase{100000000, "0.000E+00", "1.000E+08"},
                      PatternCase{123456789, "0.000E+00", "1.235E+08"}, PatternCase{5000, "0.000E+00", "5.000E+03"},
                      PatternCase{0, "0.000E+00", "0.000E+00"},
                      PatternCase{99995, "0.000E+00", "1.000E+05"},  // carry into the exponent
                      PatternCase{-0.00012345, "0.000E+00", "-1.235E-04"}, PatternCase{1, "0.00000E+00", "1.00000E+00"},
                      PatternCase{0.0345678, "0.00000E+00", "3.45678E-02"},
                      PatternCase{0.99999949, "0.00000E+00", "9.99999E-01"},
                      PatternCase{0.9999995, "0.00000E+00", "1.00000E+00"},
                      PatternCase{1e-100, "0.00000E+00", "1.00000E-100"},  // exponent grows past two digits
                      PatternCase{1.5e123, "0.00E+00", "1.50E+123"}, PatternCase{1, "0.00E+00", "1.00E+00"},
                      PatternCase{0.00123456, "0.00E+00", "1.23E-03"}, PatternCase{9.995, "0.00E+00", "1.00E+01"},
                      PatternCase{-2.5e-7, "0.00E+00", "-2.50E-07"}, PatternCase{0.5, "  0.00E+00", "  5.00E-01"},
                      PatternCase{1e8, "0.000E-00", "1.000E08"},  // "E-" writes only a minus
                      PatternCase{1e-8, "0.000E-00", "1.000E-08"}, PatternCase{12345, "00.0E+00", "12.3E+03"}));

// Fixed-point patterns of the conditions file, the phantom file, the result
// windows and the read-outs.
INSTANTIATE_TEST_SUITE_P(
    Fixed, PatternTable,
    ::testing::Values(PatternCase{9.5, "00.0", "09.5"}, PatternCase{16, "00.0", "16.0"}, PatternCase{6, "00.0", "06.0"},
                      PatternCase{30, "00.0", "30.0"}, PatternCase{50, "00.0", "50.0"},
                      PatternCase{123.45, "00.0", "123.5"},  // more integer digits than shown
                      PatternCase{-5, "00.0", "-05.0"}, PatternCase{-123.45, "00.0", "-123.5"},
                      PatternCase{99.96, "00.0", "100.0"}, PatternCase{0.2, "000.0", "000.2"},
                      PatternCase{17.4, "000.0", "017.4"}, PatternCase{0.2 * 250, "000.0", "050.0"},
                      PatternCase{0.1 * 0.8, "00.0000", "00.0800"}, PatternCase{0.1 * 0.03, "00.0000", "00.0030"},
                      PatternCase{0.1 * 0.025, "00.0000", "00.0025"}, PatternCase{0.15, "00.0000", "00.1500"},
                      PatternCase{0, "00.0000", "00.0000"}, PatternCase{0.000049, "00.0000", "00.0000"},
                      PatternCase{0.00005, "00.0000", "00.0001"},  // half away from zero
                      PatternCase{5, "#0", "5"}, PatternCase{10, "#0", "10"}, PatternCase{0, "#0", "0"},
                      PatternCase{4.5, " 0.0", " 4.5"}, PatternCase{0.04, " 0.0", " 0.0"},
                      PatternCase{5, " 0.0", " 5.0"}, PatternCase{16, "#0.0", "16.0"}, PatternCase{6, "#0.0", "6.0"},
                      PatternCase{0.8, "0.000", "0.800"}, PatternCase{0.0005, "0.000", "0.001"},
                      PatternCase{1.005, "0.00", "1.01"},  // rounds as the number reads
                      PatternCase{0.125, "0.00", "0.13"}, PatternCase{4.5, "0.0", "4.5"},
                      PatternCase{4.45, "0.0", "4.5"}, PatternCase{50, "#00", "50"}, PatternCase{5, "#00", "05"},
                      PatternCase{100, "#00", "100"}, PatternCase{95.5, "##0.00", "95.50"},
                      PatternCase{0.5, "##0.00", "0.50"}, PatternCase{100, "##0.000", "100.000"},
                      PatternCase{3.4567, "##0.000", "3.457"}, PatternCase{1234.5678, "##0.000", "1234.568"},
                      PatternCase{-0.0004, "##0.000", "0.000"},  // no minus on a shown zero
                      PatternCase{1, "  00", "  01"}, PatternCase{50, "  00", "  50"}, PatternCase{2.5, "0", "3"},
                      PatternCase{0.5, "0", "1"}, PatternCase{-2.5, "0", "-3"}, PatternCase{0.5, "#.00", ".50"},
                      PatternCase{0, "#", ""}, PatternCase{5, "0.##", "5."}, PatternCase{5.1, "0.##", "5.1"},
                      PatternCase{5, "x0 cm", "x5 cm"}));

TEST(FormatNumber, WritesNonFiniteValuesAsWords)
{
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), "0.0"), "NaN");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), "0.0"), "Infinity");
    EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity(), "0.0"), "-Infinity");
}

}  // namespace
}  // namespace tolvan::format
