#include "tolvan/spectrum/half_value_layer.hpp"

#include <array>
#include <cmath>

namespace tolvan::spectrum {

namespace {

constexpr int kSourceColumn = 6;          // radiation angles 5 to 6 degrees
constexpr int kAluminiumSteps = 300;      // 0.01 mm each, up to 3.00 mm
constexpr double kStepThickness = 0.001;  // cm

}  // namespace

std::optional<double> halfValueLayerOfColumn(const EnergyArray& fluence, double tubeVoltage, const DataTables& tables)
{
    const int imax = HighestBin(tubeVoltage);
    const AttenuationTables& mu = tables.attenuation;
    // Air-kerma weights, normalised to a sum of 1.
    EnergyArray weight{};
    double sum = 0.0;
    for (int i = 2; i <= imax; ++i) {
        weight[i] = BinEnergy(i) * mu.MuEnAir[i] * fluence[i];
        sum = sum + weight[i];
    }
    if (sum == 0.0 || !std::isfinite(sum))
        return std::nullopt;
    for (int i = 2; i <= imax; ++i)
        weight[i] = weight[i] / sum;

    // Transmission curve P(k), in per cent, behind k aluminium steps.
    EnergyArray stepTransmission{};
    for (int i = 2; i <= imax; ++i)
        stepTransmission[i] = std::exp(-kStepThickness * mu.MuAl[i]);
    std::array<double, kAluminiumSteps + 1> percent{};
    for (int k = 1; k <= kAluminiumSteps; ++k) {
        double remaining = 0.0;
        for (int i = 2; i <= imax; ++i) {
            weight[i] = weight[i] * stepTransmission[i];
            remaining = remaining + weight[i];
        }
        percent[k] = 100.0 * remaining;
    }

    // The first step below 50 %, searched from the second step on; the
    // first step serves the interpolation only.
    int k = 2;
    while (percent[k] >= 50.0) {
        if (++k > kAluminiumSteps)
            return std::nullopt;  // beyond 3.00 mm Al
    }
    const double layer = 0.01 *
        ((k - 1) + (std::log(50.0) - std::log(percent[k - 1])) / (std::log(percent[k]) - std::log(percent[k - 1])));
    // A curve that is not positive at both points (negative line values can
    // make it so) or that is flat there admits no logarithmic interpolation.
    if (!std::isfinite(layer))
        return std::nullopt;
    return layer;
}

std::optional<double> ComputeHalfValueLayer(SpectrumState& state, const DataTables& tables)
{
    state.HalfValueLayer = halfValueLayerOfColumn(state.SpectrumTable[kSourceColumn], state.TubeVoltage, tables);
    return state.HalfValueLayer;
}

}  // namespace tolvan::spectrum
