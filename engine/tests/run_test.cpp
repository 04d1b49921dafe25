/*
 * Runs the whole engine in fixture directories and judges it by the two files it leaves: the
 * result in F2B.dat and the generator state in Ransu.ini. A successful run replaces both, and the
 * next run starts from the saved state, so the tests read earlier contents before running again. A
 * run that ends in ResultError must leave both files as they were.
 */
#include "fixture_files.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/engine/run.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace tolvan::engine {
namespace {

using testing::FixtureDirectory;
using testing::FixtureOptions;

RunSummary run(const FixtureDirectory& dir, std::string* console = nullptr)
{
    std::ostringstream out;
    RunSummary summary = runEngine(dir.path(), out);
    if (console)
        *console = out.str();
    return summary;
}

// Each line, the last included, must end in CR LF, because the next search starts two characters
// after the pair just found. No empty entry follows the final pair.
std::vector<std::string> splitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

int loweredBy(int index, std::uint64_t draws)
{
    // Works from 0 to 54 and adds a large multiple of 55 first, so the unsigned subtraction cannot
    // pass below zero. Index 24 after 100 draws: 23 - 45 = -22, which is 33 modulo 55, so the
    // result is 34.
    return static_cast<int>((static_cast<std::uint64_t>(index - 1) + 55u * 1000000u - draws % 55u) % 55u) + 1;
}

TEST(Run, SameInputsGiveByteIdenticalFiles)
{
    FixtureDirectory a, b;
    run(a);
    run(b);
    EXPECT_EQ(a.read("F2B.dat"), b.read("F2B.dat"));
    EXPECT_EQ(a.read("Ransu.ini"), b.read("Ransu.ini"));
    // Rules out two runs that agree merely because neither saved its state.
    EXPECT_NE(a.read("Ransu.ini"), testing::randomStateText());
}

TEST(Run, SavedIndicesAreTheLoadedOnesLoweredByTheDraws)
{
    FixtureDirectory dir;
    const RandomGenerator loaded = loadRandomState(dir.file("Ransu.ini"));
    const RunSummary summary = run(dir);
    ASSERT_GT(summary.draws, 1000u);
    const RandomGenerator saved = loadRandomState(dir.file("Ransu.ini"));
    EXPECT_EQ(saved.rngOutIndex, loweredBy(loaded.rngOutIndex, summary.draws));
    EXPECT_EQ(saved.rngLagIndex, loweredBy(loaded.rngLagIndex, summary.draws));
    // Two draws start each photon, at least two more each accepted photon.
    EXPECT_GE(summary.draws, 2 * summary.photonsStarted + 2 * summary.photonsAccepted);
}

TEST(Run, SecondRunContinuesTheSequence)
{
    FixtureDirectory dir;
    // Loaded before the first run overwrites the file; stepping it by the draws of both runs must
    // reach the state the second one saved.
    RandomGenerator expected = loadRandomState(dir.file("Ransu.ini"));
    const RunSummary first = run(dir);
    const std::string firstResult = dir.read("F2B.dat");
    const RunSummary second = run(dir);
    for (std::uint64_t n = 0; n < first.draws + second.draws; ++n)
        expected.nextWord();
    const RandomGenerator saved = loadRandomState(dir.file("Ransu.ini"));
    EXPECT_EQ(saved.rngTable, expected.rngTable);
    EXPECT_EQ(saved.rngOutIndex, expected.rngOutIndex);
    EXPECT_EQ(saved.rngLagIndex, expected.rngLagIndex);
    EXPECT_NE(dir.read("F2B.dat"), firstResult);
}

TEST(Run, ResultFileLayoutAndProgressLines)
{
    FixtureDirectory dir;  // 4.5 cm: 45 layers, 14 angle bins, energy bins 10 .. 140
    std::string console;
    const RunSummary summary = run(dir, &console);
    EXPECT_EQ(summary.angleBinCount, 14);
    EXPECT_EQ(summary.lastEnergyRow, 140);
    const std::vector<std::string> lines = splitCrLf(dir.read("F2B.dat"));
    ASSERT_EQ(lines.size(), 54u);
    for (int k = 1; k <= 50; ++k) {
        const std::string& line = lines[static_cast<std::size_t>(3 + k)];
        ASSERT_EQ(line.size(), 111u);
        EXPECT_EQ(std::stoi(line.substr(0, 3)), k);
        std::string zeros;
        for (int i = 0; i < 9; ++i)
            zeros += "   .0000E+00";
        const bool empty = line.substr(3) == zeros;
        EXPECT_EQ(empty, k > 45) << line;
    }
    // The region with the largest layer-1 sum shows exactly 1.
    const std::string& layer1 = lines[4];
    int ones = 0;
    // A region takes 36 columns: primary, scattered and total, 12 each. Skipping 24 reaches the
    // total, which is the sum scaled to the maximum surface dose.
    for (int r = 0; r < 3; ++r)
        ones += layer1.substr(static_cast<std::size_t>(3 + 36 * r + 24), 12) == "   .1000E+01";
    EXPECT_GE(ones, 1);

    std::istringstream progress(console);
    std::string line;
    int count = 0;
    while (std::getline(progress, line)) {
        ASSERT_EQ(line.size(), 25u) << line;
        ++count;
    }
    // One progress line for each pair of angle bin and energy bin: 14 x 131 = 1834.
    EXPECT_EQ(count, 14 * (140 - 9));
}

TEST(Run, SpectrumBelowTwoKeVRunsNoPhotonAndIsRefusedAfterwards)
{
    FixtureOptions options;
    // The weight lies wholly below energy bin 10, where the run starts. Normalisation counts those
    // bins too, so the spectrum is accepted as input and the failure comes later, from tallies
    // that stayed empty.
    options.spectrum = [](int, int i) { return i <= 9 ? 1.0 : 0.0; };
    FixtureDirectory dir(options);
    dir.write("F2B.dat", "previous result\r\n");
    std::ostringstream console;
    EXPECT_THROW(runEngine(dir.path(), console), ResultError);
    EXPECT_EQ(console.str(), "");  // no progress line
    EXPECT_EQ(dir.read("F2B.dat"), "previous result\r\n");
    EXPECT_EQ(dir.read("Ransu.ini"), testing::randomStateText());
}

TEST(Run, TooFewHistoriesLeaveBothFilesAndSaySo)
{
    FixtureOptions options;
    // Ten histories: the photon count of a bin is cut to its integer part, so a bin with less than
    // a tenth of the spectrum starts none.
    options.historyText = "1.000E+01";
    FixtureDirectory dir(options);
    dir.write("F2B.dat", "previous result\r\n");
    std::ostringstream console;
    try {
        runEngine(dir.path(), console);
        FAIL() << "no error";
    } catch (const ResultError& e) {
        EXPECT_NE(std::string(e.what()).find("raise the history count in HIST.dat"), std::string::npos);
    }
    EXPECT_EQ(dir.read("F2B.dat"), "previous result\r\n");
    EXPECT_EQ(dir.read("Ransu.ini"), testing::randomStateText());
}

TEST(Run, ThinnestAndThickestPhantoms)
{
    // At 5.1 cm the phantom reaches layer 51, one more than the file has layer lines, yet the file
    // must keep its 54 lines. At 0.9 cm just 0.1 cm remains after the 0.8 cm that the mean dose
    // leaves out.
    for (const char* thickness : {"0.9", "5.0", "5.1"}) {
        FixtureOptions options;
        options.thicknessText = thickness;
        FixtureDirectory dir(options);
        const RunSummary summary = run(dir);
        EXPECT_EQ(splitCrLf(dir.read("F2B.dat")).size(), 54u) << thickness;
        EXPECT_GT(summary.result.meanGlandularDose, 0.0f) << thickness;
    }
}

}  // namespace
}  // namespace tolvan::engine
