/*
 * Checks the reading and writing of numbers in fixed columns, where the position and a format such
 * as E13.4 decide the value. Tables of cases drive the single-field parser and the exponential
 * writer, while separate tests cover whole records and integers. The record test builds its line
 * with the writer and reads it back, so a fault in either can make it fail.
 */
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/fixed_field.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

namespace tolvan::engine {
namespace {

// The expected value counts only when the status is ok; the failing cases carry 0.0 as a filler.
struct FieldCase {
    const char* text;
    FieldSpec spec;
    double expected;
    FieldStatus status;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of FieldCase. It shows
// a case as its quoted text and format, such as "  002" F5.1.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" " << c.spec.letter << c.spec.width << '.' << c.spec.decimals;
}

class FixedFieldReading : public ::testing::TestWithParam<FieldCase> { };

TEST_P(FixedFieldReading, ReadsByImpliedDecimalsBlanksAndExponent)
{
    const FieldCase& c = GetParam();
    // No case expects -99, so a parser that reports ok without storing a value is noticed.
    double value = -99.0;
    EXPECT_EQ(parseFixedField(c.text, c.spec, value), c.status) << '"' << c.text << '"';
    if (c.status == FieldStatus::ok) {
        // Rounding the expected value to float first demands a result in single precision: a
        // parser returning the double 0.2 would fail.
        EXPECT_EQ(value, static_cast<double>(static_cast<float>(c.expected))) << '"' << c.text << '"';
    }
}

constexpr FieldSpec e134{'E', 13, 4};
constexpr FieldSpec f135{'F', 13, 5};
constexpr FieldSpec f51{'F', 5, 1};
constexpr FieldSpec i6{'I', 6, 0};

// With four implied decimals "12345E2" is 1.2345 times 100, or 123.45, and "  002" in F5.1 is 0.2.
// 1E99 would fit a double but exceeds the float range, hence outOfRange.
INSTANTIATE_TEST_SUITE_P(
    Fields, FixedFieldReading,
    ::testing::Values(
        // No decimal point: the last digits are the implied fraction.
        FieldCase{"        12345", e134, 1.2345, FieldStatus::ok},
        FieldCase{"          123", f135, 0.00123, FieldStatus::ok},
        FieldCase{"  1.00000E+00", f135, 1.0, FieldStatus::ok},
        FieldCase{"  3.45678E-02", f135, 0.0345678, FieldStatus::ok},
        // An explicit point overrides the implied decimals.
        FieldCase{"          1.5", e134, 1.5, FieldStatus::ok}, FieldCase{"       .5    ", e134, 0.5, FieldStatus::ok},
        // Implied decimals apply before the exponent.
        FieldCase{"      12345E2", e134, 123.45, FieldStatus::ok},
        FieldCase{"  -1.234E+02", e134, -123.4, FieldStatus::ok},
        // All blank, or blanks inside a field.
        FieldCase{"             ", e134, 0.0, FieldStatus::ok}, FieldCase{"", e134, 0.0, FieldStatus::ok},
        FieldCase{" 1 2 3", i6, 123.0, FieldStatus::ok}, FieldCase{"000.2", f51, 0.2, FieldStatus::ok},
        FieldCase{"  002", f51, 0.2, FieldStatus::ok}, FieldCase{"    -7", i6, -7.0, FieldStatus::ok},
        // Not numbers of the required kind.
        FieldCase{"  abc", f51, 0.0, FieldStatus::notANumber}, FieldCase{" 1.2.3", e134, 0.0, FieldStatus::notANumber},
        FieldCase{"   E5", e134, 0.0, FieldStatus::notANumber}, FieldCase{"   1E", e134, 0.0, FieldStatus::notANumber},
        FieldCase{"  -", e134, 0.0, FieldStatus::notANumber}, FieldCase{"   1.5", i6, 0.0, FieldStatus::notAnInteger},
        FieldCase{"  1E99", e134, 0.0, FieldStatus::outOfRange}));

TEST(FixedFieldRecord, ShortLineReadsMissingFieldsAsZeroAndIgnoresTrailingColumns)
{
    const FieldList list("(E9.3,10E13.4)");
    // One E9.3 and ten E13.4 make eleven fields.
    ASSERT_EQ(list.size(), 11u);
    // Ten fields (126 columns) and nothing in the eleventh.
    std::string line = formatExponential(0.02f, 9, 3);
    // Field f holds f / 10 and is found at index f - 1, so v[7] must be 0.8.
    for (int f = 2; f <= 10; ++f)
        line += formatExponential(static_cast<float>(f) / 10.0f, 13, 4);
    // 9 + 9 * 13 = 126 columns, which ends the line exactly before field 11.
    ASSERT_EQ(line.size(), 126u);
    const std::vector<double> v = readFixedFields(line, list, "MUs3.dat", 2);
    EXPECT_FLOAT_EQ(static_cast<float>(v[0]), 0.02f);
    EXPECT_EQ(static_cast<float>(v[7]), 0.8f);  // columns 88-100
    EXPECT_EQ(static_cast<float>(v[9]), 1.0f);
    EXPECT_EQ(v[10], 0.0);
    // Columns after the last field are ignored.
    const std::vector<double> one = readFixedFields("     5junk", FieldList("(I6)"), "Ransu.ini", 1);
    // I6 takes the five blanks and the 5; "junk" starts in column 7.
    EXPECT_EQ(one[0], 5.0);
}

TEST(FixedFieldRecord, ReportsFileLineAndField)
{
    // A full-length line of blanks is valid, each field reading as 0, so only the field put in
    // next can cause the error.
    std::string line(9 + 13 * 10, ' ');
    line.replace(9 + 13 * 6, 13, "         x.xx");  // field 8: columns 88-100
    try {
        readFixedFields(line, FieldList("(E9.3,10E13.4)"), "MUs3.dat", 17);
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "MUs3.dat, line 17: field 8 is not a number (\"         x.xx\")");
    }
}

struct WriteCase {
    float value;
    int width;
    const char* expected;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.value << " in " << c.width << " columns";
}

class ExponentialWriting : public ::testing::TestWithParam<WriteCase> { };

// The comparison is on the whole string, so padding, sign and the missing zero before the point
// count as well as the digits.
TEST_P(ExponentialWriting, PointFourDigitsRoundedHalfUp)
{
    const WriteCase& c = GetParam();
    EXPECT_EQ(formatExponential(c.value, c.width, 4), c.expected) << c.value;
}

// The digits start right after the point, so 1.234 becomes .1234E+01. The value 1.0e-40 lies below
// the smallest normal float and must still be written with its digits.
INSTANTIATE_TEST_SUITE_P(
    Values, ExponentialWriting,
    ::testing::Values(WriteCase{1.234f, 11, "  .1234E+01"}, WriteCase{0.012345f, 11, "  .1235E-01"},
                      WriteCase{0.0f, 11, "  .0000E+00"}, WriteCase{1.0f, 12, "   .1000E+01"},
                      WriteCase{1.5625f, 11, "  .1563E+01"},   // an exact half rounds up
                      WriteCase{0.99995f, 11, "  .1000E+01"},  // the carry raises the exponent
                      WriteCase{9.99949f, 11, "  .9999E+01"}, WriteCase{-2.5f, 11, " -.2500E+01"},
                      WriteCase{1.602e-10f, 11, "  .1602E-09"}, WriteCase{3.0e38f, 11, "  .3000E+39"},
                      WriteCase{1.0e-40f, 11, "  .1000E-39"}, WriteCase{123456.0f, 11, "  .1235E+06"}));

TEST(IntegerWriting, RightAlignedPaddedWithBlanks)
{
    EXPECT_EQ(formatInteger(0, 6), "     0");
    EXPECT_EQ(formatInteger(16383, 6), " 16383");
    EXPECT_EQ(formatInteger(50, 3), " 50");
    // A number too wide for its field is replaced by asterisks, not cut to a wrong value.
    EXPECT_EQ(formatInteger(1234, 3), "***");
}

}  // namespace
}  // namespace tolvan::engine
