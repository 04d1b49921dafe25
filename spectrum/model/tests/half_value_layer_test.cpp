#include "tolvan/spectrum/half_value_layer.hpp"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "fixture_tables.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"

namespace tolvan::spectrum {
namespace {

// A beam of one or two energies in column 6 and made-up coefficients.
struct Beam {
    DataTables tables{};
    SpectrumState state{};
    Beam()
    {
        state.TubeVoltage = 30;
        for (int i = 1; i <= kEnergyBinCount; ++i)
            tables.attenuation.MuEnAir[i] = 1.0;
    }
    void Add(int bin, double fluence, double muAl)
    {
        state.SpectrumTable[6][bin] = fluence;
        tables.attenuation.MuAl[bin] = muAl;
    }
};

// One energy: the transmission is exactly exponential, and so is the
// interpolation between two steps, giving ln 2 / mu.
class SingleEnergy : public ::testing::TestWithParam<double> { };

TEST_P(SingleEnergy, GivesLn2OverMu)
{
    const double mu = GetParam();  // 1/cm
    Beam beam;
    beam.Add(100, 1.0, mu);
    const auto hvl = ComputeHalfValueLayer(beam.state, beam.tables);
    ASSERT_TRUE(hvl.has_value());
    EXPECT_NEAR(*hvl, 10.0 * std::log(2.0) / mu, 1e-9);
    EXPECT_EQ(beam.state.HalfValueLayer, hvl);
}

// 2.5 cm^-1 gives 2.77 mm; 900 cm^-1 gives 0.0077 mm, below the first step,
// where the value is extrapolated from the first two steps.
INSTANTIATE_TEST_SUITE_P(Coefficients, SingleEnergy, ::testing::Values(2.5, 5.0, 10.0, 23.4, 70.0, 200.0, 900.0));

TEST(HalfValueLayer, TwoEnergiesMatchTheContinuousCurve)
{
    Beam beam;
    beam.Add(80, 2.0, 20.0);  // weights E x MuEnAir x fluence: 32 and 40
    beam.Add(125, 1.6, 6.0);
    const auto hvl = ComputeHalfValueLayer(beam.state, beam.tables);
    ASSERT_TRUE(hvl.has_value());
    // Independent: bisection on the continuous transmission in mm.
    const double w1 = 16.0 * 2.0 / (16.0 * 2.0 + 25.0 * 1.6), w2 = 1.0 - w1;
    const auto transmission = [&](double mm) { return w1 * std::exp(-2.0 * mm) + w2 * std::exp(-0.6 * mm); };
    double lo = 0.0, hi = 3.0;
    for (int n = 0; n < 200; ++n)
        ((transmission(0.5 * (lo + hi)) > 0.5) ? lo : hi) = 0.5 * (lo + hi);
    EXPECT_NEAR(*hvl, lo, 2e-5);
}

TEST(HalfValueLayer, NoValueBeyond3mmOrWithoutKerma)
{
    Beam thick;
    thick.Add(100, 1.0, 2.0);  // 3.47 mm
    EXPECT_FALSE(ComputeHalfValueLayer(thick.state, thick.tables).has_value());
    EXPECT_FALSE(thick.state.HalfValueLayer.has_value());

    Beam empty;  // column 6 all zero
    empty.state.SpectrumTable[5][100] = 1.0;
    empty.state.SpectrumTable[7][100] = 1.0;
    EXPECT_FALSE(ComputeHalfValueLayer(empty.state, empty.tables).has_value());

    Beam noAbsorption;
    noAbsorption.Add(100, 1.0, 20.0);
    noAbsorption.tables.attenuation.MuEnAir[100] = 0.0;
    EXPECT_FALSE(ComputeHalfValueLayer(noAbsorption.state, noAbsorption.tables).has_value());
}

TEST(HalfValueLayer, OnlyBins2ToTheHighestBinOfColumn6Count)
{
    Beam beam;
    beam.Add(100, 1.0, 20.0);
    beam.Add(1, 5.0, 1.0);                   // bin 1 never counts
    beam.Add(151, 5.0, 1.0);                 // above 5 x 30 kV
    beam.state.SpectrumTable[1][120] = 7.0;  // other columns never count
    const auto hvl = ComputeHalfValueLayer(beam.state, beam.tables);
    ASSERT_TRUE(hvl.has_value());
    EXPECT_NEAR(*hvl, 10.0 * std::log(2.0) / 20.0, 1e-9);
}

TEST(HalfValueLayer, NegativeLineValuesEnterWithTheirSign)
{
    Beam beam;
    beam.Add(50, 2.0, 30.0);
    beam.Add(87, -0.1, 10.0);  // a negative molybdenum line term below 20 kV
    const auto hvl = ComputeHalfValueLayer(beam.state, beam.tables);
    ASSERT_TRUE(hvl.has_value());
    const double w1 = 10.0 * 2.0 / (10.0 * 2.0 - 17.4 * 0.1), w2 = 1.0 - w1;
    const auto transmission = [&](double mm) { return w1 * std::exp(-3.0 * mm) + w2 * std::exp(-1.0 * mm); };
    double lo = 0.0, hi = 3.0;
    for (int n = 0; n < 200; ++n)
        ((transmission(0.5 * (lo + hi)) > 0.5) ? lo : hi) = 0.5 * (lo + hi);
    EXPECT_NEAR(*hvl, lo, 2e-5);
}

}  // namespace
}  // namespace tolvan::spectrum
