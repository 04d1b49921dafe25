#include "tolvan/dose/request.hpp"
#include "tolvan/dose/sweep_request.hpp"

#include <gtest/gtest.h>

namespace tolvan::dose {
namespace {

TEST(SweepOf, GivesTheSweepOfTheOptions)
{
    SweepOptions options;
    EXPECT_EQ(sweepOf(options, 650.0).anglesDeg, std::vector<double>{0.0});  // one exposure at 0°
    options.projections = 15;
    options.arcDeg = 7.5;
    options.axisHeightMm = 20.0;
    const tolvan::engine::Sweep sweep = sweepOf(options, 650.0);
    EXPECT_EQ(sweep.anglesDeg.size(), 15u);
    EXPECT_EQ(sweep.anglesDeg.front(), -7.5);
    EXPECT_EQ(sweep.axisHeightMm, 20.0);

    SweepOptions listed;
    listed.anglesDeg = {15.0};
    listed.shares = {2.0};
    EXPECT_EQ(sweepOf(listed, 660.0).anglesDeg, std::vector<double>{15.0});
    listed.projections = 1;
    EXPECT_EQ(sweepOf(listed, 660.0).shares, std::vector<double>{2.0});

    // A scene file's sweep keeps its angles and shares unless the options give new ones.
    const tolvan::engine::Sweep file{{-5.0, 5.0}, {1.0, 3.0}, 40.0};
    SweepOptions axisOnly;
    axisOnly.axisHeightMm = 0.0;
    const tolvan::engine::Sweep moved = sweepOf(axisOnly, 660.0, file);
    EXPECT_EQ(moved.anglesDeg, file.anglesDeg);
    EXPECT_EQ(moved.shares, file.shares);
    EXPECT_EQ(moved.axisHeightMm, 0.0);
    SweepOptions other;
    other.projections = 3;
    other.arcDeg = 10.0;
    const tolvan::engine::Sweep replaced = sweepOf(other, 660.0, file);
    EXPECT_EQ(replaced.anglesDeg, (std::vector<double>{-10.0, 0.0, 10.0}));
    EXPECT_TRUE(replaced.shares.empty());  // the file's two shares belong to its two angles
    EXPECT_EQ(replaced.axisHeightMm, 40.0);
}

}  // namespace
}  // namespace tolvan::dose
