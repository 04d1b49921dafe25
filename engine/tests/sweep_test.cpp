#include "tolvan/engine/sweep.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <numbers>
#include <string>

namespace tolvan::engine {
namespace {

TEST(EvenSweep, SpacesTheProjectionsFromMinusToPlusTheArcWithTheMiddleOneAt0)
{
    const Sweep sweep = evenSweep(15, 7.5, 20.0);
    ASSERT_EQ(sweep.anglesDeg.size(), 15u);
    EXPECT_DOUBLE_EQ(sweep.anglesDeg.front(), -7.5);
    EXPECT_DOUBLE_EQ(sweep.anglesDeg[1], -7.5 + 15.0 / 14.0);
    EXPECT_EQ(sweep.anglesDeg[7], 0.0);
    EXPECT_DOUBLE_EQ(sweep.anglesDeg.back(), 7.5);
    EXPECT_EQ(sweep.axisHeightMm, 20.0);
    EXPECT_TRUE(sweep.shares.empty());

    const Sweep even = evenSweep(2, 25.0);  // an even count has no projection at 0°
    EXPECT_EQ(even.anglesDeg, (std::vector<double>{-25.0, 25.0}));
    EXPECT_EQ(evenSweep(1, 0.0).anglesDeg, std::vector<double>{0.0});
    EXPECT_EQ(evenSweep(60, 60.0).anglesDeg.size(), 60u);
}

struct Refusal {
    std::string name;
    std::function<void()> action;
    SweepField field;
    std::string words;  // part of the message: the value or the range
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class SweepRefusals : public ::testing::TestWithParam<Refusal> { };

TEST_P(SweepRefusals, NameTheInputAndItsRange)
{
    try {
        GetParam().action();
        FAIL() << "accepted";
    } catch (const SweepError& e) {
        EXPECT_EQ(e.field(), GetParam().field);
        EXPECT_NE(std::string(e.what()).find(GetParam().words), std::string::npos) << e.what();
    }
}

Sweep withAngles(std::vector<double> angles, std::vector<double> shares = {}, double axis = 0.0)
{
    return Sweep{std::move(angles), std::move(shares), axis};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepRefusals,
    ::testing::Values(
        Refusal{"NoProjection", [] { evenSweep(0, 7.5); }, SweepField::projections, "from 1 to 60"},
        Refusal{"SixtyOne", [] { evenSweep(61, 7.5); }, SweepField::projections, "61 projections"},
        Refusal{"ArcBeyond60", [] { evenSweep(15, 60.5); }, SweepField::arc, "from 0 to 60"},
        Refusal{"NegativeArc", [] { evenSweep(15, -1.0); }, SweepField::arc, "±-1°"},
        Refusal{"ArcNotANumber", [] { evenSweep(15, std::nan("")); }, SweepField::arc, "from 0 to 60"},
        Refusal{"OneProjectionWithAnArc", [] { evenSweep(1, 5.0); }, SweepField::arc, "one projection has no arc"},
        Refusal{"ManyProjectionsWithoutArc", [] { evenSweep(3, 0.0); }, SweepField::arc, "needs an arc above 0"},
        Refusal{"NoAngle", [] { checkSweep(withAngles({}), 650.0); }, SweepField::projections, "0 projections"},
        Refusal{"AngleBeyond60",
                [] {
                    checkSweep(withAngles({-10.0, 61.0}), 650.0);
                },
                SweepField::angles, "angle 2 (61°)"},
        Refusal{"AnglesNotIncreasing",
                [] {
                    checkSweep(withAngles({-5.0, 5.0, 5.0}), 650.0);
                },
                SweepField::angles, "must increase"},
        Refusal{"AnglesDecreasing",
                [] {
                    checkSweep(withAngles({5.0, -5.0}), 650.0);
                },
                SweepField::angles, "angle 2 (-5°) does not follow angle 1 (5°)"},
        Refusal{"ShareNegative",
                [] {
                    checkSweep(withAngles({-5.0, 5.0}, {1.0, -0.5}), 650.0);
                },
                SweepField::shares, "share 2 (-0.5)"},
        Refusal{"SharesSumTo0",
                [] {
                    checkSweep(withAngles({-5.0, 5.0}, {0.0, 0.0}), 650.0);
                },
                SweepField::shares, "sum to 0"},
        Refusal{"SharesNotOnePerAngle",
                [] {
                    checkSweep(withAngles({-5.0, 5.0}, {1.0}), 650.0);
                },
                SweepField::shares, "1 shares for 2 projections"},
        Refusal{"AxisAtTheFocalSpot", [] { checkSweep(withAngles({0.0}, {}, 650.0), 650.0); }, SweepField::axisHeight,
                "below the focal spot at 650 mm"},
        Refusal{"AxisBelowTheImagePlane", [] { checkSweep(withAngles({0.0}, {}, -1.0), 650.0); },
                SweepField::axisHeight, "from 0 mm"}),
    [](const auto& info) { return info.param.name; });

TEST(CheckSweep, AcceptsTheLimits)
{
    EXPECT_NO_THROW(checkSweep(evenSweep(60, 60.0, 649.9), 650.0));
    EXPECT_NO_THROW(checkSweep(withAngles({-60.0, 15.0, 60.0}, {0.0, 0.0, 2.0}), 650.0));
}

TEST(NormalisedShares, EqualByDefaultOtherwiseOverTheirSum)
{
    EXPECT_EQ(normalisedShares(evenSweep(4, 10.0)), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
    EXPECT_EQ(normalisedShares(withAngles({-1.0, 0.0, 1.0}, {1.0, 2.0, 1.0})), (std::vector<double>{0.25, 0.5, 0.25}));
}

TEST(SplitHistories, SplitTheHistoriesByShareIntoWholeNumbersThatAddUp)
{
    struct Case {
        std::vector<double> shares;
        double histories;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{
        {{1.0, 1.0, 1.0}, 10.0, {4.0, 3.0, 3.0}},  // a tie goes to the earlier projection
        {{1.0, 2.0, 1.0}, 1e6, {250000.0, 500000.0, 250000.0}},
        {{0.0, 1.0, 3.0}, 7.0, {0.0, 2.0, 5.0}},  // 1.75 and 5.25: the larger fraction gets the one left
        {{1.0, 0.0}, 5.0, {5.0, 0.0}},
        {std::vector<double>(15, 1.0), 1e8 + 7.0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> counts = splitHistories(c.shares, c.histories);
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0.0), c.histories);
        for (double n : counts)
            EXPECT_EQ(n, std::floor(n));
        if (!c.expected.empty()) {
            EXPECT_EQ(counts, c.expected);
        }
    }
}

TEST(FocalSpotAt, TurnsAboutTheAxisInThePlaneParallelToTheChestWall)
{
    const Point at0{3.0, -2.0, 660.0};
    const Point same = focalSpotAt(at0, 40.0, 0.0);
    EXPECT_DOUBLE_EQ(same.x, 3.0);
    EXPECT_DOUBLE_EQ(same.z, 660.0);
    // TG-195's 15° position about an axis 40 mm above the image plane: 620 mm from the axis,
    // 620 sin 15° = 160.468 mm aside and 40 + 620 cos 15° = 638.874 mm high.
    const Point at15 = focalSpotAt(at0, 40.0, 15.0);
    EXPECT_NEAR(at15.x, 3.0 + 160.4678, 1e-4);
    EXPECT_EQ(at15.y, -2.0);
    EXPECT_NEAR(at15.z, 638.8740, 1e-4);
    const Point aside = focalSpotAt(at0, 40.0, -90.0);
    EXPECT_NEAR(aside.x, 3.0 - 620.0, 1e-9);
    EXPECT_NEAR(aside.z, 40.0, 1e-9);
    // With the axis in the image plane the distance to the plane's point below 0° is kept.
    const Point inPlane = focalSpotAt(at0, 0.0, 25.0);
    EXPECT_NEAR(std::hypot(inPlane.x - 3.0, inPlane.z), 660.0, 1e-9);
}

// The solid angle by the midpoint rule over the rectangle: dΩ = z dA / r³.
double integratedSolidAngle(const Point& p, const ImageRectangle& r)
{
    const int n = 800;
    const double dx = (r.xMax - r.xMin) / n;
    const double dy = (r.yMax - r.yMin) / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double x = r.xMin + (i + 0.5) * dx - p.x;
            const double y = r.yMin + (j + 0.5) * dy - p.y;
            sum += p.z / std::pow(x * x + y * y + p.z * p.z, 1.5);
        }
    }
    return sum * dx * dy;
}

TEST(SolidAngle, AgreesWithTheIntegralOverTheField)
{
    const ImageRectangle tg195{-130.0, 130.0, 0.0, 140.0};  // 260 mm along the chest wall, 140 mm deep
    for (const Point& p : {Point{0.0, 0.0, 660.0}, Point{160.47, 0.0, 638.87}, Point{-400.0, 70.0, 100.0}}) {
        EXPECT_NEAR(solidAngle(p, tg195), integratedSolidAngle(p, tg195), 2e-6 * integratedSolidAngle(p, tg195));
    }
    // Far away the field is its area over the squared distance; a huge field is a half space.
    EXPECT_NEAR(solidAngle({0.0, 0.0, 1e5}, {-1.0, 1.0, -1.0, 1.0}), 4.0 / 1e10, 1e-18);
    EXPECT_NEAR(solidAngle({0.0, 0.0, 1.0}, {-1e7, 1e7, -1e7, 1e7}), 2.0 * std::numbers::pi, 1e-6);
}

ProjectionFigures projection(double angle, double share, double photons, Estimate kerma, std::vector<Estimate> figures)
{
    return ProjectionFigures{angle, share, photons, kerma, std::move(figures)};
}

TEST(CombineSweep, FormsTheSweepPerThe0DegreeKermaOfItsWholeLoading)
{
    // Hand calculation: loading shares 1/4, 1/2, 1/4; photons per loading 0.9, 1, 0.9; a figure of
    // 2, 4, 2 per history; 0° kerma 0.5 per history. Sweep dose per loading: 0.25 0.9 2 + 0.5 1 4 +
    // 0.25 0.9 2 = 2.9; 0° kerma of the whole loading: 1 x 0.5; so 5.8 per kerma at 0°.
    const std::vector<ProjectionFigures> p{
        projection(-10.0, 0.25, 0.9, {0.4, 0.004}, {{2.0, 0.02}}),
        projection(0.0, 0.5, 1.0, {0.5, 0.005}, {{4.0, 0.04}}),
        projection(10.0, 0.25, 0.9, {0.4, 0.004}, {{2.0, 0.02}}),
    };
    const SweepFigures s = combineSweep(p, {0.5, 0.005});
    ASSERT_EQ(s.perKermaAt0.size(), 1u);
    EXPECT_DOUBLE_EQ(s.perKermaAt0[0].value, 5.8);
    // Errors: the sum's (0.225 0.02)² x 2 + (0.5 0.04)², and the kerma's 1 % relative.
    const double sumError = std::sqrt(2 * std::pow(0.225 * 0.02, 2) + std::pow(0.5 * 0.04, 2));
    EXPECT_NEAR(s.perKermaAt0[0].standardError, 5.8 * std::hypot(sumError / 2.9, 0.01), 1e-12);
    // The contributions add up to the sweep; each projection per its own kerma.
    EXPECT_DOUBLE_EQ(s.contributions[0][0].value + s.contributions[1][0].value + s.contributions[2][0].value, 5.8);
    EXPECT_DOUBLE_EQ(s.perOwnKerma[0][0].value, 5.0);
    EXPECT_NEAR(s.perOwnKerma[0][0].standardError, 5.0 * std::hypot(0.01, 0.01), 1e-12);
    EXPECT_DOUBLE_EQ(s.perOwnKerma[1][0].value, 8.0);
    // Per photon of the sweep: 2.9 over 0.95 photons per loading.
    EXPECT_DOUBLE_EQ(s.perHistory[0].value, 2.9 / 0.95);
    EXPECT_DOUBLE_EQ(s.kermaAt0PerHistory.value, 0.5 / 0.95);
}

TEST(CombineSweep, OneProjectionIsTheSingleExposureItDescribes)
{
    const SweepFigures one = combineSweep({projection(0.0, 1.0, 3.0, {0.5, 0.0}, {{2.0, 0.1}})}, {1.5, 0.0});
    EXPECT_DOUBLE_EQ(one.perKermaAt0[0].value, 4.0);
    EXPECT_DOUBLE_EQ(one.perKermaAt0[0].standardError, 0.2);
    EXPECT_DOUBLE_EQ(one.perOwnKerma[0][0].value, 4.0);
    EXPECT_DOUBLE_EQ(one.kermaAt0PerHistory.value, 0.5);
}

TEST(CombineSweep, RefusesWhatCannotBeCombined)
{
    const auto good = projection(0.0, 1.0, 1.0, {0.5, 0.0}, {{1.0, 0.0}});
    EXPECT_THROW(combineSweep({}, {1.0, 0.0}), std::invalid_argument);
    auto noKerma = good;
    noKerma.referenceKerma.value = 0.0;
    EXPECT_THROW(combineSweep({noKerma}, {1.0, 0.0}), std::invalid_argument);
    auto halfShare = good;
    halfShare.share = 0.5;
    EXPECT_THROW(combineSweep({halfShare}, {1.0, 0.0}), std::invalid_argument);
    auto otherFigures = good;
    otherFigures.share = 0.5;
    otherFigures.perHistory.push_back({1.0, 0.0});
    auto half = good;
    half.share = 0.5;
    EXPECT_THROW(combineSweep({half, otherFigures}, {1.0, 0.0}), std::invalid_argument);
    EXPECT_THROW(combineSweep({good}, {0.0, 0.0}), std::invalid_argument);
}

}  // namespace
}  // namespace tolvan::engine
