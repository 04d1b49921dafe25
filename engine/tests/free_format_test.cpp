#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/free_format.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace tolvan::engine {
namespace {

struct RealCase {
    std::vector<std::string> lines;
    float expected;
};

void PrintTo(const RealCase& c, std::ostream* os)
{
    *os << (c.lines.empty() ? std::string() : c.lines.back());
}

class FreeFormatReal : public ::testing::TestWithParam<RealCase> { };

TEST_P(FreeFormatReal, TakesTheNextValueOfTheNextNonEmptyLine)
{
    FreeFormatReader reader(GetParam().lines, "HIST.dat");
    EXPECT_EQ(reader.readReal("the history count"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, FreeFormatReal,
                         ::testing::Values(RealCase{{"1.000E+08"}, 1.0e8f}, RealCase{{"100000000"}, 1.0e8f},
                                           RealCase{{"", "   ", "5.000E+03"}, 5000.0f},  // empty lines are skipped
                                           RealCase{{" 4.5 rest of the line"}, 4.5f}, RealCase{{",, .5, 7"}, 0.5f},
                                           RealCase{{"2,"}, 2.0f}, RealCase{{"1.5D2"}, 150.0f},
                                           RealCase{{"-1.000E+03"}, -1000.0f}));

TEST(FreeFormatReader, EachReadStartsOnANewLine)
{
    const std::vector<std::string> lines = {"5 7", "", " 4.5"};
    FreeFormatReader reader(lines, "Phantom.dat");
    EXPECT_EQ(reader.readInteger("the glandularity index"), 5);
    EXPECT_EQ(reader.readReal("the thickness"), 4.5f);  // the 7 on line 1 is skipped
    EXPECT_EQ(reader.lastLine(), 3);
}

struct FailureCase {
    std::vector<std::string> lines;
    bool integer;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.message;
}

class FreeFormatFailure : public ::testing::TestWithParam<FailureCase> { };

TEST_P(FreeFormatFailure, NamesFileAndLine)
{
    FreeFormatReader reader(GetParam().lines, "Phantom.dat");
    try {
        if (GetParam().integer)
            reader.readInteger("the glandularity index");
        else
            reader.readReal("the thickness");
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FreeFormatFailure,
    ::testing::Values(FailureCase{{}, true, "Phantom.dat, line 1: the file ends before the glandularity index"},
                      FailureCase{{"", ""}, false, "Phantom.dat, line 3: the file ends before the thickness"},
                      FailureCase{
                          {"5.0"}, true, "Phantom.dat, line 1: the glandularity index \"5.0\" is not an integer"},
                      FailureCase{{"", "abc"}, false, "Phantom.dat, line 2: the thickness \"abc\" is not a number"},
                      FailureCase{{"4.5cm"}, false, "Phantom.dat, line 1: the thickness \"4.5cm\" is not a number"},
                      FailureCase{{"1E50"}, false, "Phantom.dat, line 1: the thickness \"1E50\" is out of range"}));

}  // namespace
}  // namespace tolvan::engine
