#include "tolvan/format/plain_number.hpp"

#include <ostream>

#include <gtest/gtest.h>

#include "comma_locale.hpp"

namespace tolvan::format {
namespace {

struct PlainCase {
    double value;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const PlainCase& c)
{
    return os << c.value;
}

class PlainNumberTable : public testing::CommaLocaleTest, public ::testing::WithParamInterface<PlainCase> { };

TEST_P(PlainNumberTable, WritesTheExpectedText)
{
    EXPECT_EQ(PlainNumber(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, PlainNumberTable,
                         ::testing::Values(PlainCase{0.5, " .5 "}, PlainCase{-0.5, "-.5 "}, PlainCase{0, " 0 "},
                                           PlainCase{1, " 1 "}, PlainCase{-2.25, "-2.25 "},
                                           PlainCase{123.456, " 123.456 "}, PlainCase{1.0 / 3.0, " .333333333333333 "},
                                           PlainCase{2.0 / 3.0, " .666666666666667 "},
                                           PlainCase{0.1 + 0.2, " .3 "},  // 15 significant digits
                                           PlainCase{123456789012345, " 123456789012345 "},
                                           PlainCase{0.0001, " .0001 "}, PlainCase{0.00001, " 1E-05 "},
                                           PlainCase{1e15, " 1E+15 "}, PlainCase{-1.5e20, "-1.5E+20 "},
                                           PlainCase{1.25e-300, " 1.25E-300 "}));

}  // namespace
}  // namespace tolvan::format
