/*
 * Checks F2B.dat first as exact text, then as numbers read back from disk. Four single values come
 * first, followed by 50 layer lines however many layers hold dose. Numbers are written with four
 * digits after a leading decimal point, so 1.234 becomes .1234E+01.
 */
#include "fixture_files.hpp"
#include "tolvan/engine/result_file.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace tolvan::engine {
namespace {

TEST(ResultFile, FiftyFourLinesOfFixedFields)
{
    ResultFile r;
    r.airKerma = 1.234f;
    r.maxSurfaceDose = 1.0f;
    r.maxGlandularDose = 0.012345f;
    r.meanGlandularDose = 0.5f;
    for (int k = 0; k < 45; ++k)
        for (int g = 0; g < 3; ++g) {
            r.depthDose[static_cast<std::size_t>(k)][static_cast<std::size_t>(g)][0] = 0.7f;
            r.depthDose[static_cast<std::size_t>(k)][static_cast<std::size_t>(g)][1] = 0.1f;
        }
    const std::string text = formatResultFile(r);
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines[0], "  .1234E+01");
    EXPECT_EQ(lines[1], "  .1000E+01");
    EXPECT_EQ(lines[2], "  .1235E-01");
    EXPECT_EQ(lines[3], "  .5000E+00");
    // The total is the single-precision sum of the two components.
    EXPECT_EQ(lines[4],
              "  1   .7000E+00   .1000E+00   .8000E+00   .7000E+00   .1000E+00   .8000E+00"
              "   .7000E+00   .1000E+00   .8000E+00");
    // Three columns for the layer number and nine fields of 12 make 111. Layers 46 to 50, left
    // unset above, still get their line, filled with zeros.
    for (int k = 1; k <= 50; ++k)
        EXPECT_EQ(lines[static_cast<std::size_t>(3 + k)].size(), 111u);
    EXPECT_EQ(lines[53].substr(0, 15), " 50   .0000E+00");

    testing::FixtureDirectory dir;
    writeResultFile(dir.file("F2B.dat"), r);
    EXPECT_EQ(dir.read("F2B.dat"), text);
    // Four digits bring back 1.234f and 0.1f exactly; the 0.012345 set above was written as
    // .1235E-01 and would not compare equal.
    const ResultFile back = readResultFile(dir.file("F2B.dat"));
    EXPECT_EQ(back.airKerma, 1.234f);
    EXPECT_EQ(back.depthDose[0][2][1], 0.1f);
    EXPECT_EQ(back.depthDose[49][0][0], 0.0f);
}

}  // namespace
}  // namespace tolvan::engine
