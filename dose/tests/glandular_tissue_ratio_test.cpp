#include "tolvan/dose/glandular_tissue_ratio.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvan::dose {
namespace {

// A two-energy spectrum whose ratio steps from 1.5 to 1.2 at 20 keV (bin 100), with
// hand-computed weights.
GlandularTissueInputs twoLineSpectrum()
{
    GlandularTissueInputs in;
    in.thicknessCm = 5.0;
    for (int i = 1; i <= 250; ++i) {
        in.muEnMixture[i] = 1.0;
        in.muEnGlandular[i] = i < 100 ? 1.5 : 1.2;
        in.muEnAir[i] = 2.0;
        in.muMixture[i] = 0.0;
    }
    in.fluence[75] = 2.0;   // 15 keV
    in.fluence[150] = 1.0;  // 30 keV
    return in;
}

TEST(SpectrumAveragedRatios, WeighsEachEnergyByTheEnergyItDeposits)
{
    GlandularTissueInputs in = twoLineSpectrum();
    // Without attenuation every depth receives the same share: weights N E mu_en = 30 and 30.
    GlandularTissueRatios r = spectrumAveragedRatios(in);
    EXPECT_DOUBLE_EQ(r.averageDose, 1.35);
    EXPECT_DOUBLE_EQ(r.maxDose, 1.35);
    EXPECT_DOUBLE_EQ(r.airKermaWeighted, 1.35);

    // Attenuating the 15-keV line (mu = 1/cm) lowers its share deeper down: layer 5 gets
    // (e^-0.4 - e^-0.5) against 0.1, the average layers (e^-0.4 - e^-4.6) against 4.2.
    in.muMixture[75] = 1.0;
    r = spectrumAveragedRatios(in);
    const double layer5 = std::exp(-0.4) - std::exp(-0.5);
    const double average = std::exp(-0.4) - std::exp(-4.6);
    EXPECT_NEAR(r.maxDose, (1.5 * layer5 + 1.2 * 0.1) / (layer5 + 0.1), 1e-12);
    EXPECT_NEAR(r.averageDose, (1.5 * average + 1.2 * 4.2) / (average + 4.2), 1e-12);
    EXPECT_DOUBLE_EQ(r.airKermaWeighted, 1.35);  // the incident spectrum's weights
}

TEST(SpectrumAveragedRatios, LeavesOutTheBinsTheEngineNeverStarts)
{
    GlandularTissueInputs in = twoLineSpectrum();
    in.fluence[9] = 1e6;  // 1.8 keV
    EXPECT_DOUBLE_EQ(spectrumAveragedRatios(in).averageDose, 1.35);
}

TEST(GlandularTissueRatioAt, InterpolatesBothCoefficientsOnTheGrid)
{
    GlandularTissueInputs in = twoLineSpectrum();
    EXPECT_DOUBLE_EQ(glandularTissueRatioAt(in, 19.8), 1.5);
    EXPECT_DOUBLE_EQ(glandularTissueRatioAt(in, 20.0), 1.2);
    EXPECT_NEAR(glandularTissueRatioAt(in, 19.9), 1.35, 1e-12);
    EXPECT_DOUBLE_EQ(glandularTissueRatioAt(in, 50.0), 1.2);
    EXPECT_DOUBLE_EQ(glandularTissueRatioAt(in, 0.5), 1.5);  // below the grid: the first bin
}

TEST(AttenuationOnGrid, EachCoefficientOnItsLineInLogLogAndTheRowAboveAnEdge)
{
    // Photoelectric 8 E^-3 below the edge at 2 keV, 16 E^-3 above it; coherent E^-2;
    // incoherent constant 0.1; density 2.
    const auto row = [](double e, double photo) { return AttenuationRow{e, 1.0 / (e * e), 0.1, photo}; };
    const std::vector<AttenuationRow> rows = {row(1.0, 8.0), row(2.0, 1.0), row(2.0, 2.0), row(4.0, 0.25),
                                              row(60.0, 16.0 / 216000.0)};
    const EnergyBinArray mu = attenuationOnGrid(rows, 2.0);
    const auto expected = [](double e, double photoScale) {
        return 2.0 * (1.0 / (e * e) + 0.1 + photoScale / (e * e * e));
    };
    EXPECT_NEAR(mu[5], expected(1.0, 8.0), 1e-12);    // 1.0 keV, a row
    EXPECT_NEAR(mu[7], expected(1.4, 8.0), 1e-12);    // below the edge
    EXPECT_NEAR(mu[10], expected(2.0, 16.0), 1e-12);  // 2.0 keV takes the row above the edge
    EXPECT_NEAR(mu[15], expected(3.0, 16.0), 1e-12);
    EXPECT_NEAR(mu[250], expected(50.0, 16.0), 1e-12);
}

}  // namespace
}  // namespace tolvan::dose
