/*
 * Computes the spectrum of a molybdenum or tungsten target as a table of values by angle column
 * and 0.2 keV energy bin, for tests to compare against. ReferenceSpectrum fills columns 1 to 15
 * through referenceColumn, which sums the electron's energy steps for each bin, applies the
 * filters and, for molybdenum, adds lines scaled by that column's own sum. StoppingPowerMo serves
 * the molybdenum sums, while tungsten uses a closed formula. No state is kept between calls.
 */
#include "reference_spectrum.hpp"

#include <cmath>

namespace tolvan::spectrum::testing {

namespace {

// Interpolates linearly in the logarithms of energy and stopping power between the rows on either
// side of T. The rows must rise in energy and reach at least T, since that is what ends the
// search.
double StoppingPowerMo(const StoppingPowerRows& t, double T)
{
    // With a first row at 1.0 or below, this return keeps m at 1 or more, so that row m - 1
    // exists.
    if (T <= 1.0)
        return t[0].stoppingPower;
    int m = 0;
    while (t[m].energy < T)
        ++m;
    const double lnSm = std::log(t[m].stoppingPower);
    return std::exp(lnSm -
                    (lnSm - std::log(t[m - 1].stoppingPower)) * (std::log(t[m].energy) - std::log(T)) /
                        (std::log(t[m].energy) - std::log(t[m - 1].energy)));
}

}  // namespace

EnergyArray referenceColumn(const DataTables& tables, TargetMaterial target, const ExposureConditions& c, int col)
{
    const bool mo = target == TargetMaterial::Molybdenum;
    const AttenuationTables& mu = tables.attenuation;
    const double V = c.tubeVoltage;
    const double pi = 3.14159;
    EnergyArray out{};
    // 27.7 kV gives 138, and 50 kV gives 250, the last index F has.
    const int imax = static_cast<int>(std::floor(5 * V));
    const double C =
        141766 + 12157 * V - 111.046 * std::pow(V, 2) + 0.552536 * std::pow(V, 3) - 0.000970158 * std::pow(V, 4);
    const double b1 = mo ? 4.238 : 5.049, b2 = mo ? 7.799 : 10.847, b3 = mo ? 6.739 : 10.516, b4 = mo ? 2.313 : 3.842,
                 rho = mo ? 10.22 : 19.3;
    // The angle at the middle of a one-degree column: with a tilt of 6, column 1 gives -5.5 and
    // column 15 gives 8.5.
    const double alpha = (col - 0.5) - c.tubeTiltAngle;
    const double ta = std::tan(alpha * pi / 180);
    const double G = std::sqrt(1 - std::pow(ta, 2)) / (std::tan(c.targetAngle * pi / 180) - ta);
    double F[251] = {};
    for (int i = 2; i <= imax; ++i) {
        const double E = 0.2 * i;
        double U = 0, T = E;
        while (T <= V) {
            const double r = E / T;
            const double A = mo ? 0.03058 - 0.00007494 * V : 0.03658 + 0.000029 * E;
            const double Q = A * (1 - b1 * r + b2 * std::pow(r, 2) - b3 * std::pow(r, 3) + b4 * std::pow(r, 4));
            const double S =
                mo ? StoppingPowerMo(tables.StoppingPowerTable, T) : 1036.1 * std::exp(-0.04695 * T) + 202.41;
            const double x = (std::pow(V, 2) - std::pow(T, 2)) / (C * rho);
            const double L = G * x;
            const double muT = mo ? mu.MuMo[i] : mu.MuW[i];
            U = U + std::exp(-muT * L) * Q * (1 + 511 / T) / S;
            T = T + 0.2;
        }
        // Silver (MUs3.dat's sixth column) after rhodium; a zero thickness multiplies by exactly 1.
        F[i] = U * std::exp(-c.beryllium * mu.MuBe[i]) * std::exp(-c.aluminium * mu.MuAl[i]) *
            std::exp(-c.molybdenum * mu.MuMo[i]) * std::exp(-c.rhodium * mu.MuRh[i]) *
            std::exp(-c.silver * mu.MuSpare[i]) * std::exp(-c.air * mu.MuAir[i]) *
            std::exp(-c.polycarbonate * mu.MuPC[i]) / E;
    }
    // Summed before the lines are added, so that each line is scaled by the continuous part alone.
    double N = 0;
    for (int i = 2; i <= imax; ++i)
        N = N + F[i];
    for (int i = 2; i <= imax; ++i)
        out[i] = F[i];
    if (mo) {
        const double R = c.molybdenum > 0 ? 0.0379 * V - 0.7866 : 0.0323 * V - 0.6543;
        double f[5];
        if (c.molybdenum > 0) {
            const double m[5] = {0.543, 0.283, 0.101, 0.051, 0.022};
            for (int k = 0; k < 5; ++k)
                f[k] = m[k];
        } else if (c.rhodium > 0) {
            const double m[5] = {0.538, 0.282, 0.104, 0.053, 0.023};
            for (int k = 0; k < 5; ++k)
                f[k] = m[k];
        } else {
            const double m[5] = {0.556, 0.292, 0.088, 0.045, 0.043};
            for (int k = 0; k < 5; ++k)
                f[k] = m[k];
        }
        // Bins 87, 98 and 100 are 17.4, 19.6 and 20.0 keV; two lines share each of the first two.
        out[87] = out[87] + f[0] * R * N;
        out[87] = out[87] + f[1] * R * N;
        out[98] = out[98] + f[2] * R * N;
        out[98] = out[98] + f[3] * R * N;
        out[100] = out[100] + f[4] * R * N;
    }
    return out;
}

AngleEnergyTable ReferenceSpectrum(const DataTables& tables, TargetMaterial target, const ExposureConditions& c)
{
    AngleEnergyTable out{};
    for (int col = 1; col <= 15; ++col)
        out[col] = referenceColumn(tables, target, c, col);
    return out;
}

}  // namespace tolvan::spectrum::testing
