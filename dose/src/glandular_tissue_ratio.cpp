#include "tolvan/dose/glandular_tissue_ratio.hpp"

#include <algorithm>
#include <cmath>

namespace tolvan::dose {
namespace {

constexpr int kFirstStartedBin = 10;  // the engine starts photons from 2 keV up
constexpr double kBinWidthKeV = 0.2;

// Integral of exp(-mu z) dz from `from` to `to` (cm).
double depthIntegral(double mu, double from, double to)
{
    if (to <= from)
        return 0.0;
    if (mu * (to - from) < 1e-9)
        return to - from;
    return (std::exp(-mu * from) - std::exp(-mu * to)) / mu;
}

double interpolated(const EnergyBinArray& table, double energyKeV)
{
    const double position = energyKeV / kBinWidthKeV;
    if (position <= 1.0)
        return table[1];
    if (position >= 250.0)
        return table[250];
    const int bin = static_cast<int>(position);
    const double fraction = position - bin;
    return table[bin] + (table[bin + 1] - table[bin]) * fraction;
}

}  // namespace

GlandularTissueRatios spectrumAveragedRatios(const GlandularTissueInputs& in)
{
    // The averaged layers 5 ... N - 4 of N = thickness in mm.
    const double averageFrom = 0.4;
    const double averageTo = std::round(in.thicknessCm * 10.0) / 10.0 - 0.4;
    double sums[3][2] = {};  // [weighting][weighted ratio, weight]
    for (int i = kFirstStartedBin; i <= 250; ++i) {
        const double energy = kBinWidthKeV * i;
        if (!(in.fluence[i] > 0.0) || !(in.muEnMixture[i] > 0.0))
            continue;
        const double ratio = in.muEnGlandular[i] / in.muEnMixture[i];
        const double kerma = in.fluence[i] * energy * in.muEnMixture[i];
        const double weights[3] = {kerma * depthIntegral(in.muMixture[i], averageFrom, averageTo),
                                   kerma * depthIntegral(in.muMixture[i], 0.4, 0.5),
                                   in.fluence[i] * energy * in.muEnAir[i]};
        for (int w = 0; w < 3; ++w) {
            sums[w][0] += weights[w] * ratio;
            sums[w][1] += weights[w];
        }
    }
    const auto mean = [&](int w) { return sums[w][1] > 0.0 ? sums[w][0] / sums[w][1] : 1.0; };
    return {mean(0), mean(1), mean(2)};
}

double glandularTissueRatioAt(const GlandularTissueInputs& in, double energyKeV)
{
    return interpolated(in.muEnGlandular, energyKeV) / interpolated(in.muEnMixture, energyKeV);
}

InteractionCoefficients interactionCoefficientsOnGrid(const std::vector<AttenuationRow>& rows)
{
    InteractionCoefficients c;
    if (rows.size() < 2)
        return c;
    for (int i = 1; i <= 250; ++i) {
        const double energy = kBinWidthKeV * i;
        // The segment whose lower row is the last row from row 2 on with energy <= E.
        std::size_t upper = 1;
        while (upper + 1 < rows.size() && rows[upper].energyKeV <= energy)
            ++upper;
        const AttenuationRow& a = rows[upper - 1];
        const AttenuationRow& b = rows[upper];
        const double f = std::log(energy / a.energyKeV) / std::log(b.energyKeV / a.energyKeV);
        const auto line = [f](double lower, double upper) {
            return std::exp(std::log(lower) + f * (std::log(upper) - std::log(lower)));
        };
        c.coherent[i] = line(a.coherent, b.coherent);
        c.incoherent[i] = line(a.incoherent, b.incoherent);
        c.photoelectric[i] = line(a.photoelectric, b.photoelectric);
    }
    return c;
}

EnergyBinArray attenuationOnGrid(const std::vector<AttenuationRow>& rows, double density)
{
    const InteractionCoefficients c = interactionCoefficientsOnGrid(rows);
    EnergyBinArray mu{};
    for (int i = 1; i <= 250; ++i)
        mu[i] = density * (c.coherent[i] + c.incoherent[i] + c.photoelectric[i]);
    return mu;
}

}  // namespace tolvan::dose
