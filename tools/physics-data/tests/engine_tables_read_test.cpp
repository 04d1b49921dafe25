// The committed data files as the engine reads them: by column position, with the implied
// decimals of "(E9.3,10E13.4)", "(E9.3,5E10.3)" and "(E10.3,2E12.5)", then through the
// engine's start-up checks of the material file.
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "nist_reference_values.hpp"
#include "tolvan/engine/input_checks.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/random_generator.hpp"

namespace tolvan::physics_data {
void PrintTo(const BreastTissue& tissue, std::ostream* out)
{
    *out << tissue.percent << " %";
}
}  // namespace tolvan::physics_data

namespace tolvan::engine {
namespace {

using physics_data::BreastTissue;
using physics_data::kBreastTissues;
using physics_data::kSixDigits;

const std::filesystem::path kDataFolder = PHYSICS_DATA_DIR;
// float keeps about seven digits of the six the files hold.
constexpr double kReadBack = kSixDigits + 1e-7;

TEST(CommittedCoefficientTables, Mus3MatchesNistAtTabulatedEnergies)
{
    const CoefficientTable table = readCoefficientTable(kDataFolder / airFileName);
    for (const auto& v : physics_data::kMus3NistValues) {
        const double perDensity = table.fields[v.bin - 1][v.field - 1] / v.density;
        EXPECT_NEAR(perDensity / v.nist, 1.0, kReadBack) << v.what;
    }
}

TEST(CommittedCoefficientTables, EveryCoefficientIsPositiveAndTheEnergiesAreTheGrid)
{
    for (const char* name : {airFileName, breastFileName}) {
        const CoefficientTable table = readCoefficientTable(kDataFolder / name);
        const int fields = std::string(name) == airFileName ? 10 : 11;
        for (int i = 1; i <= energyBins; ++i) {
            EXPECT_NEAR(table.fields[i - 1][0], 0.2 * i, 1e-5) << name << " line " << i + 1;
            for (int f = 2; f <= fields; ++f)
                EXPECT_GT(table.fields[i - 1][f - 1], 0.0f) << name << " line " << i + 1;
        }
    }
}

TEST(CommittedCoefficientTables, AirAndBreastEnergyAbsorptionMatchNistAt20keV)
{
    const AirCoefficients air = readAirCoefficients(kDataFolder / airFileName);
    EXPECT_NEAR(air[99] / 0.5389, 1.0, kReadBack);
    const BreastCoefficients breast = readBreastCoefficients(kDataFolder / breastFileName);
    for (int g = 0; g < glandularities; ++g) {
        const double nist = physics_data::mixture(kBreastTissues[g], physics_data::kMuEnAt20keV);
        EXPECT_NEAR(breast[g][99] / nist, 1.0, kReadBack) << kBreastTissues[g].percent << " %";
    }
}

// Breast_Muen_0.dat holds one tissue in the layout of Breast_Muen.dat: the engine's reader of
// that layout finds the 0 % tissue in field 2 and blanks (0) beyond.
TEST(CommittedCoefficientTables, AdiposeEnergyAbsorptionIsField2OfTheBreastLayout)
{
    const CoefficientTable table = readCoefficientTable(kDataFolder / "Breast_Muen_0.dat");
    for (int i = 1; i <= energyBins; ++i) {
        EXPECT_NEAR(table.fields[i - 1][0], 0.2 * i, 1e-5) << "line " << i + 1;
        EXPECT_GT(table.fields[i - 1][1], 0.0f) << "line " << i + 1;
        for (int f = 3; f <= 11; ++f)
            EXPECT_EQ(table.fields[i - 1][f - 1], 0.0f) << "line " << i + 1;
    }
    const double nist = physics_data::mixture(physics_data::kAdiposeTissue, physics_data::kMuEnAt20keV);
    EXPECT_NEAR(table.fields[99][1] / nist, 1.0, kReadBack);
    // Adipose tissue absorbs less than the 10 % tissue at every energy of the spectrum.
    const BreastCoefficients breast = readBreastCoefficients(kDataFolder / breastFileName);
    for (int i = 10; i <= energyBins; ++i)
        EXPECT_LT(table.fields[i - 1][1], breast[0][i - 1]) << "line " << i + 1;
}

class CommittedGlandularFile : public ::testing::TestWithParam<BreastTissue> {
protected:
    std::string fileName() const { return glandularFileName(GetParam().percent / 10); }
    GlandularData read() const { return readGlandularData(kDataFolder / fileName()); }
};

TEST_P(CommittedGlandularFile, PassesTheEngineChecksAndCoversTheSpectrum)
{
    const GlandularData data = read();
    EXPECT_NO_THROW(checkGlandularData(data, fileName()));
    EXPECT_FLOAT_EQ(data.density, static_cast<float>(GetParam().density));
    const int n = data.crossSectionRows;
    EXPECT_LE(data.crossSection[0].energy, 1.0f);
    EXPECT_GT(data.crossSection[n - 1].energy, 50.0f);
    int repeated = 0;
    for (int r = 1; r < n; ++r) {
        if (data.crossSection[r].energy == data.crossSection[r - 1].energy) {
            ++repeated;  // the phosphorus K edge, 2.1455 keV
            EXPECT_NEAR(data.crossSection[r].energy, 2.1455f, 0.001f);
            EXPECT_GT(data.crossSection[r].photoelectric, data.crossSection[r - 1].photoelectric);
        }
    }
    EXPECT_EQ(repeated, 1);
    EXPECT_EQ(data.scatterTable[0].momentumTransfer, 0.0f);
    EXPECT_EQ(data.scatterTable[0].formFactorCumulative, 0.0f);
    EXPECT_GE(data.scatterTable[scatterRows - 1].momentumTransfer, 10.0f);
}

// The engine's three coefficients, log-log between the rows around 20 keV, add up to NIST's
// mu/rho of the mixture.
TEST_P(CommittedGlandularFile, ThreeCoefficientsAddUpToNistAttenuationAt20keV)
{
    const GlandularData data = read();
    const double e = 20.0;
    int j = 1;
    while (data.crossSection[j].energy <= e)
        ++j;
    const CrossSectionRow& lo = data.crossSection[j - 1];
    const CrossSectionRow& hi = data.crossSection[j];
    const double f = std::log(e / lo.energy) / std::log(hi.energy / lo.energy);
    auto at = [f](double a, double b) { return std::exp(std::log(a) + f * std::log(b / a)); };
    const double total =
        at(lo.coherent, hi.coherent) + at(lo.incoherent, hi.incoherent) + at(lo.photoelectric, hi.photoelectric);
    const double nist = physics_data::mixture(GetParam(), physics_data::kMuAt20keV);
    EXPECT_NEAR(total / nist, 1.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(TenGlandularFractions, CommittedGlandularFile, ::testing::ValuesIn(kBreastTissues),
                         [](const auto& info) { return std::to_string(info.param.percent) + "percent"; });
INSTANTIATE_TEST_SUITE_P(Adipose, CommittedGlandularFile, ::testing::Values(physics_data::kAdiposeTissue),
                         [](const auto& info) { return std::to_string(info.param.percent) + "percent"; });

TEST(CommittedRandomState, HasAnOddWordAndTheInstalledIndices)
{
    const RandomGenerator generator = loadRandomState(kDataFolder / randomStateFileName);
    EXPECT_EQ(generator.rngLagIndex, 24);
    EXPECT_EQ(generator.rngOutIndex, 55);
    bool odd = false;
    for (int k = 1; k <= rngWords; ++k)
        odd = odd || generator.rngTable[static_cast<std::size_t>(k)] % 2 == 1;
    EXPECT_TRUE(odd) << "an all-even table never reaches the generator's full period";
}

}  // namespace
}  // namespace tolvan::engine
