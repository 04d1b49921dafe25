// The committed MUs3.dat and Mo-STP.dat as the spectrum generator reads them: as a stream of
// numbers, so a row with one number too many or too few would shift every later bin.  The
// expected values are NIST SRD 126 entries at tabulated energies (mu/rho, cm2/g) times the
// densities of the file's header; six significant digits are kept.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/stopping_power.hpp"

namespace tolvan::spectrum {
namespace {

const std::filesystem::path kDataFolder = PHYSICS_DATA_DIR;
constexpr double kSixDigits = 5e-6;

struct NistValue {
  const char* what;
  EnergyArray AttenuationTables::*array;
  double density;  // 1 for the mass energy-absorption coefficient of air
  int bin;         // 0.2 keV per bin
  double nist;
};

// At an edge energy (Mo K, 20 keV) the grid takes the value above the edge.
const NistValue kNistValues[] = {
    {"Mo 15 keV, below the K edge", &AttenuationTables::MuMo, 10.22, 75, 28.54},
    {"Mo 20 keV, above the K edge", &AttenuationTables::MuMo, 10.22, 100, 80.54},
    {"Mo 30 keV", &AttenuationTables::MuMo, 10.22, 150, 28.10},
    {"Rh 15 keV", &AttenuationTables::MuRh, 12.41, 75, 35.18},
    {"Al 20 keV", &AttenuationTables::MuAl, 2.699, 100, 3.441},
    {"Be 20 keV", &AttenuationTables::MuBe, 1.848, 100, 0.2251},
    {"Ag 20 keV", &AttenuationTables::MuSpare, 10.49, 100, 18.36},
    {"air 20 keV", &AttenuationTables::MuAir, 0.001205, 100, 0.7779},
    {"air mu_en 10 keV", &AttenuationTables::MuEnAir, 1.0, 50, 4.742},
    {"air mu_en 20 keV", &AttenuationTables::MuEnAir, 1.0, 100, 0.5389},
    {"air mu_en 30 keV", &AttenuationTables::MuEnAir, 1.0, 150, 0.1537},
    {"W 20 keV", &AttenuationTables::MuW, 19.3, 100, 65.73},
};

class CommittedSpectrumTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tables_ = LoadDataTables(kDataFolder); }
  static DataTables tables_;
};
DataTables CommittedSpectrumTables::tables_;

TEST_F(CommittedSpectrumTables, MatchNistAtTabulatedEnergies) {
  for (const NistValue& v : kNistValues) {
    const double perDensity = (tables_.attenuation.*v.array)[v.bin] / v.density;
    EXPECT_NEAR(perDensity / v.nist, 1.0, kSixDigits) << v.what;
  }
}

TEST_F(CommittedSpectrumTables, EveryCoefficientIsPositive) {
  const AttenuationTables& a = tables_.attenuation;
  const EnergyArray* arrays[] = {&a.MuMo, &a.MuRh, &a.MuAl, &a.MuBe, &a.MuSpare,
                                 &a.MuAir, &a.MuEnAir, &a.MuPC, &a.MuW};
  for (const EnergyArray* array : arrays)
    for (int bin = 1; bin <= kEnergyBinCount; ++bin) EXPECT_GT((*array)[bin], 0.0) << bin;
}

// Away from edges, attenuation falls with energy; a stream that slipped by one number would
// put air's tiny coefficient next to tungsten's and break this at once.
TEST_F(CommittedSpectrumTables, AluminiumAndAirFallAboveTheAluminiumKEdge) {
  const AttenuationTables& a = tables_.attenuation;
  for (int bin = 9; bin < kEnergyBinCount; ++bin) {  // 1.8 keV on, above Al K (1.56 keV)
    EXPECT_LT(a.MuAl[bin + 1], a.MuAl[bin]) << bin;
    if (bin != 16) {  // the argon K edge (3.206 keV) lies between bins 16 and 17
      EXPECT_LT(a.MuAir[bin + 1], a.MuAir[bin]) << bin;
    }
  }
}

TEST_F(CommittedSpectrumTables, MolybdenumStoppingPowerCoversTheTubeVoltages) {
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
