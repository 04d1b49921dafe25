#include "fixture_files.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_files.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace tolvan::engine {
namespace {

using testing::FixtureDirectory;
using testing::FixtureOptions;

std::string errorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const InputError& e) {
        return e.what();
    }
    return "no error";
}

TEST(AirCoefficients, TakesField8OfEachDataLine)
{
    FixtureDirectory dir;
    dir.write("MUs3.dat", testing::coefficientTableText([](int f, double e) { return f == 8 ? e : 0.5; }));
    const AirCoefficients mu = readAirCoefficients(dir.file("MUs3.dat"));
    EXPECT_EQ(mu[0], 0.2f);
    EXPECT_EQ(mu[249], 50.0f);
}

TEST(CoefficientTable, ShortFileAndBadFieldNameTheLine)
{
    FixtureDirectory dir;
    std::string text = testing::coefficientTableText([](int, double) { return 1.0; });
    dir.write("MUs3.dat", text.substr(0, text.size() - 141));  // 250 lines
    EXPECT_EQ(errorOf([&] { readAirCoefficients(dir.file("MUs3.dat")); }),
              "MUs3.dat, line 251: the file ends here; its layout needs 251 lines and it has 250");
    const std::size_t line17 = text.find("\r\n") + 2 + 15 * 141;
    text.replace(line17 + 90, 3, "x.x");  // line 17, field 8 (columns 88-100)
    dir.write("Breast_Muen.dat", text);
    EXPECT_EQ(errorOf([&] { readBreastCoefficients(dir.file("Breast_Muen.dat")); }),
              "Breast_Muen.dat, line 17: field 8 is not a number (\"   x.x000E+01\")");
    EXPECT_EQ(errorOf([&] { readAirCoefficients(dir.file("Nothing.dat")); }), "Nothing.dat: the file does not exist");
}

TEST(BreastCoefficients, FieldsTwoToElevenAreTheTenGlandularities)
{
    FixtureDirectory dir;
    dir.write("Breast_Muen.dat", testing::coefficientTableText([](int f, double e) { return f + e / 100.0; }));
    const BreastCoefficients mu = readBreastCoefficients(dir.file("Breast_Muen.dat"));
    EXPECT_FLOAT_EQ(mu[0][0], 2.002f);
    EXPECT_FLOAT_EQ(mu[9][249], 11.5f);
}

TEST(Spectrum, LastEnergyRowLooksOnlyAtAngleBin1)
{
    FixtureDirectory dir;
    dir.write("B_SPCTL.dat", testing::spectrumText([](int a, int i) { return a == 1 ? (i <= 140 ? 0.5 : 0.0) : 1.0; }));
    const Spectrum s = readSpectrum(dir.file("B_SPCTL.dat"));
    EXPECT_EQ(s.lastEnergyRow, 140);
    EXPECT_EQ(s.weight[14][249], 1.0f);
    dir.write("B_SPCTL.dat", testing::spectrumText([](int a, int) { return a == 1 ? 0.0 : 1.0; }));
    EXPECT_EQ(errorOf([&] { readSpectrum(dir.file("B_SPCTL.dat")); }),
              "B_SPCTL.dat: no line has a positive weight in angle bin 1 (columns 6-18); the spectrum holds no "
              "photons to simulate");
}

TEST(Spectrum, ShortFileIsRefused)
{
    FixtureDirectory dir;
    const std::string text = testing::spectrumText([](int, int) { return 1.0; });
    dir.write("B_SPCTL.dat", text.substr(0, 249 * 202));
    EXPECT_EQ(errorOf([&] { readSpectrum(dir.file("B_SPCTL.dat")); }),
              "B_SPCTL.dat, line 250: the file ends here; its layout needs 250 lines and it has 249");
}

struct PhantomCase {
    const char* text;
    int glandIndex;
    float thickness;
    const char* fileName;
};

void PrintTo(const PhantomCase& c, std::ostream* os)
{
    *os << c.fileName << " " << c.thickness << " cm";
}

class PhantomReading : public ::testing::TestWithParam<PhantomCase> { };

TEST_P(PhantomReading, IndexThicknessAndMaterialFile)
{
    FixtureDirectory dir;
    dir.write("Phantom.dat", GetParam().text);
    const PhantomSettings p = readPhantomSettings(dir.file("Phantom.dat"));
    EXPECT_EQ(p.glandIndex, GetParam().glandIndex);
    EXPECT_EQ(p.thickness, GetParam().thickness);
    EXPECT_EQ(p.glandFileName, GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(Files, PhantomReading,
                         ::testing::Values(PhantomCase{"5\r\n 4.5\r\n", 5, 4.5f, "Glandular_50.dat"},
                                           PhantomCase{"10\r\n 5.0\r\n", 10, 5.0f, "Glandular_100.dat"},
                                           PhantomCase{"\r\n1\r\n\r\n 0.9\r\n", 1, 0.9f, "Glandular_10.dat"},
                                           PhantomCase{"3\r\n 5.1\r\n", 3, 5.1f, "Glandular_30.dat"}));

TEST(PhantomReading, RefusesIndexAndThicknessOutsideTheTables)
{
    FixtureDirectory dir;
    dir.write("Phantom.dat", "11\r\n 4.5\r\n");
    EXPECT_EQ(errorOf([&] { readPhantomSettings(dir.file("Phantom.dat")); }),
              "Phantom.dat, line 1: glandularity index 11 is outside 1 to 10 (10 % to 100 % glandular tissue)");
    dir.write("Phantom.dat", "0\r\n 4.5\r\n");
    EXPECT_NE(errorOf([&] { readPhantomSettings(dir.file("Phantom.dat")); }).find("index 0 is outside"),
              std::string::npos);
    for (const char* thickness : {" 0.8", " 0.4", " 5.2", " -1"}) {
        dir.write("Phantom.dat", std::string("5\r\n") + thickness + "\r\n");
        EXPECT_NE(errorOf([&] { readPhantomSettings(dir.file("Phantom.dat")); }).find("Phantom.dat, line 2: thickness"),
                  std::string::npos)
            << thickness;
    }
    EXPECT_EQ(glandularFileName(10).size(), 17u);
    EXPECT_EQ(glandularFileName(9).size(), 16u);
}

TEST(GlandularData, EnergiesInKeVAndBlocks)
{
    FixtureOptions options;
    FixtureDirectory dir(options);
    const GlandularData g = readGlandularData(dir.file("Glandular_50.dat"));
    EXPECT_EQ(g.density, 1.04f);
    EXPECT_EQ(g.crossSectionRows, 14);
    EXPECT_EQ(g.crossSection[0].energy, 1.0f);    // 0.001 MeV
    EXPECT_EQ(g.crossSection[11].energy, 50.0f);  // 0.050 MeV
    EXPECT_EQ(g.scatterTable[0].momentumTransfer, 0.0f);
    EXPECT_EQ(g.scatterTable[44].momentumTransfer, 11.0f);
    EXPECT_EQ(g.incoherentFunctionMax, g.scatterTable[44].incoherentFunction);
    EXPECT_EQ(g.formFactorCumulativeMax, g.scatterTable[44].formFactorCumulative);
    EXPECT_EQ(g.crossSectionLine, 4);
    EXPECT_EQ(g.scatterLine, 18);
}

TEST(GlandularData, RowCountOutsideTheTableAndShortFile)
{
    FixtureDirectory dir;
    std::string text = testing::glandularText(FixtureOptions{});
    const std::size_t count = text.find(" 14\r\n");
    std::string tooMany = text;
    tooMany.replace(count, 3, " 31");
    dir.write("Glandular_50.dat", tooMany);
    EXPECT_EQ(errorOf([&] { readGlandularData(dir.file("Glandular_50.dat")); }),
              "Glandular_50.dat, line 3: the number of cross-section rows 31 is outside 1 to 30");
    std::string none = text;
    none.replace(count, 3, "  0");
    dir.write("Glandular_50.dat", none);
    EXPECT_NE(errorOf([&] { readGlandularData(dir.file("Glandular_50.dat")); }).find("rows 0 is outside"),
              std::string::npos);
    dir.write("Glandular_50.dat", text.substr(0, text.size() - 36));  // the last line missing
    EXPECT_EQ(errorOf([&] { readGlandularData(dir.file("Glandular_50.dat")); }),
              "Glandular_50.dat, line 62: the file ends here; its layout needs 62 lines and it has 61");
}

TEST(HistoryCount, ExponentOrDigitsGiveTheSameCount)
{
    FixtureDirectory dir;
    dir.write("HIST.dat", "1.000E+08\r\n");
    EXPECT_EQ(readHistoryCount(dir.file("HIST.dat")), 1.0e8f);
    dir.write("HIST.dat", "\r\n100000000\r\n");
    EXPECT_EQ(readHistoryCount(dir.file("HIST.dat")), 1.0e8f);
    dir.write("HIST.dat", "");
    EXPECT_EQ(errorOf([&] { readHistoryCount(dir.file("HIST.dat")); }),
              "HIST.dat, line 1: the file ends before the history count");
}

}  // namespace
}  // namespace tolvan::engine
