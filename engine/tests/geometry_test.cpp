#include "console_report.hpp"
#include "tolvan/engine/geometry.hpp"
#include "tolvan/engine/transport/single_precision.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstring>

namespace tolvan::engine {
namespace {

struct BinCase {
    float thickness;
    double maxAngleDegrees;  // to 0.01 degree
    int angleBinCount;
};

void PrintTo(const BinCase& c, std::ostream* os)
{
    *os << c.thickness << " cm";
}

class AngleBins : public ::testing::TestWithParam<BinCase> { };

TEST_P(AngleBins, CountByThickness)
{
    const Geometry g = computeGeometry(GetParam().thickness);
    EXPECT_EQ(g.angleBinCount, GetParam().angleBinCount);
    if (GetParam().maxAngleDegrees > 0.0) {
        EXPECT_NEAR(g.maxAngleY * 180.0 / 3.141592653589793, GetParam().maxAngleDegrees, 0.005);
    }
}

INSTANTIATE_TEST_SUITE_P(Thicknesses, AngleBins,
                         ::testing::Values(BinCase{4.5f, 13.92, 14}, BinCase{4.8f, 13.99, 14}, BinCase{4.9f, 14.01, 15},
                                           BinCase{5.0f, 14.04, 15}, BinCase{0.9f, -1.0, 14}, BinCase{0.1f, -1.0, 14}));

TEST(AngleBins, FromPointOneToFourPointEightAlwaysFourteen)
{
    for (int mm = 1; mm <= 48; ++mm)
        EXPECT_EQ(computeGeometry(static_cast<float>(mm) / 10.0f).angleBinCount, 14) << mm;
}

TEST(Geometry, LayerCountRoundsInexactThicknesses)
{
    EXPECT_EQ(computeGeometry(2.3f).layerCount, 23);
    EXPECT_EQ(computeGeometry(4.2f).layerCount, 42);
    EXPECT_EQ(computeGeometry(4.5f).layerCount, 45);
    EXPECT_EQ(computeGeometry(5.1f).layerCount, 51);
    for (int mm = 9; mm <= 51; ++mm)
        EXPECT_EQ(computeGeometry(static_cast<float>(mm) * 0.1f).layerCount, mm) << mm;
}

TEST(Geometry, ConstantsAndBinStart)
{
    const Geometry g = computeGeometry(4.5f);
    EXPECT_EQ(g.sourceSurfaceDistance, 60.5f);
    EXPECT_EQ(g.angleBinWidth, f32(static_cast<double>(3.141592f) * 0.0055555557f));
    EXPECT_EQ(angleBinStart(1), 0.0f);
    EXPECT_EQ(angleBinStart(15), f32(14.0 / 180.0 * static_cast<double>(3.141592f)));
    uint32_t bits;
    std::memcpy(&bits, &pi, 4);
    EXPECT_EQ(bits, 0x40490FD8u);
    std::memcpy(&bits, &oneOver180, 4);
    EXPECT_EQ(bits, 0x3BB60B61u);
    std::memcpy(&bits, &keVPerGramToMilliGray, 4);
    EXPECT_EQ(bits, 0x2F30244Bu);
    std::memcpy(&bits, &energyStep, 4);
    EXPECT_EQ(bits, 0x3E4CCCCDu);
}

struct ProgressCase {
    int a, count, e, last;
    const char* expected;
};

void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.expected;
}

class ProgressLine : public ::testing::TestWithParam<ProgressCase> { };

TEST_P(ProgressLine, TwentyFiveCharactersPaddedWithBlanks)
{
    const ProgressCase& c = GetParam();
    const std::string line = progressLine(c.a, c.count, c.e, c.last);
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(line.size(), 25u);
}

INSTANTIATE_TEST_SUITE_P(Lines, ProgressLine,
                         ::testing::Values(ProgressCase{1, 14, 10, 140, "-->  1 / 14  :   10 / 140"},
                                           ProgressCase{15, 15, 250, 250, "--> 15 / 15  :  250 / 250"},
                                           ProgressCase{9, 14, 99, 100, "-->  9 / 14  :   99 / 100"}));

TEST(FinalReport, TimesAndTexts)
{
    EXPECT_EQ(clockText({9, 5, 3}), " 9: 5: 3");
    EXPECT_EQ(reportHead({9, 5, 3}), " \n <<< モンテカルロシミュレーション >>>\n \n   開始時刻  =  9: 5: 3\n");
    EXPECT_EQ(reportTail({10, 15, 59}), "   終了時刻  = 10:15:59\n \n -----  Enter キーを押して下さい  -----\n \n");
}

}  // namespace
}  // namespace tolvan::engine
