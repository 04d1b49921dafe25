#include "tolvan/format/numeric_value.hpp"

#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "comma_locale.hpp"

namespace tolvan::format {
namespace {

struct ValueCase {
    const char* text;
    double value;
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c)
{
    return os << "\"" << c.text << "\"";
}

class NumericValueTable : public testing::CommaLocaleTest, public ::testing::WithParamInterface<ValueCase> { };

TEST_P(NumericValueTable, ReadsTheLeadingNumber)
{
    if (CLocaleName().empty()) {
        RecordProperty("c_locale", "no decimal-comma C locale installed; C++ global locale only");
    }
    EXPECT_EQ(NumericValue(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(TypedTexts, NumericValueTable,
                         ::testing::Values(ValueCase{"30kV", 30}, ValueCase{" 1 2 . 5", 12.5}, ValueCase{"abc", 0},
                                           ValueCase{"-5", -5}, ValueCase{".5", 0.5}, ValueCase{"1e3", 1000},
                                           ValueCase{" 1 e 3", 1000}, ValueCase{"\t3\n0", 30}, ValueCase{"0.03", 0.03},
                                           ValueCase{"0.025", 0.025}, ValueCase{"+5", 5}, ValueCase{"-.5", -0.5},
                                           ValueCase{"5.", 5}, ValueCase{"1,5", 1},  // a comma is never the point
                                           ValueCase{"1.2.3", 1.2}, ValueCase{"1e", 1}, ValueCase{"1e+", 1},
                                           ValueCase{"2E-2x", 0.02}, ValueCase{"1-2", 1}, ValueCase{"-", 0},
                                           ValueCase{".", 0}, ValueCase{"", 0}, ValueCase{"E5", 0}, ValueCase{".e5", 0},
                                           ValueCase{"0x10", 0},
                                           ValueCase{"\r5", 0},  // only blanks, tabs, line feeds are ignored
                                           ValueCase{"1e-999", 0}));

TEST(NumericValue, GivesInfinityBeyondTheRangeOfDouble)
{
    EXPECT_EQ(NumericValue("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(NumericValue("-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(NumericValue("0.0001e309"), 1e305);
}

}  // namespace
}  // namespace tolvan::format
