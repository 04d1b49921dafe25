// The committed MUs3.dat and Mo-STP.dat as the spectrum generator reads them: as a stream of
// numbers, so a row with one number too many or too few would shift every later bin.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "nist_reference_values.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/stopping_power.hpp"

namespace tolvan::spectrum {
namespace {

const std::filesystem::path kDataFolder = PHYSICS_DATA_DIR;
using physics_data::kMus3NistValues;
using physics_data::kSixDigits;

// MUs3.dat field 2 ... 10 as the spectrum model names them.
const EnergyArray& field(const AttenuationTables& a, int number)
{
    const EnergyArray* fields[] = {&a.MuMo,  &a.MuRh,    &a.MuAl, &a.MuBe, &a.MuSpare,
                                   &a.MuAir, &a.MuEnAir, &a.MuPC, &a.MuW};
    return *fields[number - 2];
}

class CommittedSpectrumTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tables_ = LoadDataTables(kDataFolder); }
    static DataTables tables_;
};
DataTables CommittedSpectrumTables::tables_;

TEST_F(CommittedSpectrumTables, MatchNistAtTabulatedEnergies)
{
    for (const auto& v : kMus3NistValues) {
        const double perDensity = field(tables_.attenuation, v.field)[v.bin] / v.density;
        EXPECT_NEAR(perDensity / v.nist, 1.0, kSixDigits) << v.what;
    }
}

TEST_F(CommittedSpectrumTables, EveryCoefficientIsPositive)
{
    for (int number = 2; number <= 10; ++number)
        for (int bin = 1; bin <= kEnergyBinCount; ++bin)
            EXPECT_GT(field(tables_.attenuation, number)[bin], 0.0) << number << " " << bin;
}

// Away from edges, attenuation falls with energy; a stream that slipped by one number would
// put air's tiny coefficient next to tungsten's and break this at once.
TEST_F(CommittedSpectrumTables, AluminiumAndAirFallAboveTheAluminiumKEdge)
{
    const AttenuationTables& a = tables_.attenuation;
    for (int bin = 9; bin < kEnergyBinCount; ++bin) {  // 1.8 keV on, above Al K (1.56 keV)
        EXPECT_LT(a.MuAl[bin + 1], a.MuAl[bin]) << bin;
        if (bin != 16) {  // the argon K edge (3.206 keV) lies between bins 16 and 17
            EXPECT_LT(a.MuAir[bin + 1], a.MuAir[bin]) << bin;
        }
    }
}

TEST_F(CommittedSpectrumTables, MolybdenumStoppingPowerCoversTheTubeVoltages)
{
    const StoppingPowerRows& rows = tables_.StoppingPowerTable;
    EXPECT_LE(rows.front().energy, 1.0);
    EXPECT_GE(rows.back().energy, 50.0);
    // Collision stopping power falls with electron energy over 1 ... 50 keV.
    double previous = MolybdenumStoppingPower(rows, 1.0);
    for (double t = 1.5; t <= 50.0; t += 0.5) {
        const double s = MolybdenumStoppingPower(rows, t);
        EXPECT_LT(s, previous) << t;
        previous = s;
    }
}

}  // namespace
}  // namespace tolvan::spectrum
