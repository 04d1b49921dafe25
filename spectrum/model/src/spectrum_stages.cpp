#include "spectrum_stages.hpp"

#include <array>
#include <cmath>
#include <string>

#include "tolvan/spectrum/spectrum_error.hpp"
#include "tolvan/spectrum/stopping_power.hpp"

namespace tolvan::spectrum::stages {

namespace {

constexpr double kElectronRestEnergy = 511.0;  // keV

struct TargetConstants {
    double b1, b2, b3, b4;  // shape of the bremsstrahlung cross section in r = E / T
    double density;         // g/cm^3
};

constexpr TargetConstants kMolybdenum{4.238, 7.799, 6.739, 2.313, 10.22};
constexpr TargetConstants kTungsten{5.049, 10.847, 10.516, 3.842, 19.3};

const TargetConstants& ConstantsOf(TargetMaterial target)
{
    return target == TargetMaterial::Molybdenum ? kMolybdenum : kTungsten;
}

// Range constant C of the slowing-down relation V^2 - T^2 = C rho x.
double RangeConstant(double V)
{
    return 141766.0 + 12157.0 * V - 111.046 * std::pow(V, 2) + 0.552536 * std::pow(V, 3) - 0.000970158 * std::pow(V, 4);
}

// One electron-energy step of the bremsstrahlung sum of a bin: the factors
// that do not depend on the angle column, kept apart so that every column
// multiplies them in the same order as a step computed on its own.
struct ElectronStep {
    double crossSection;   // Q
    double relativistic;   // 1 + 511 / T
    double stoppingPower;  // S(T)
    double depth;          // x, cm
};

// Electron energies from E upwards in 0.2-keV steps by repeated addition,
// so that the set of steps carries the rounding of the additions; the last
// step is the last T not above V.
void CollectSteps(int bin, const ExposureConditions& c, TargetMaterial target, const StoppingPowerRows& stoppingPowers,
                  double rangeTimesDensity, std::vector<ElectronStep>& steps)
{
    const TargetConstants& k = ConstantsOf(target);
    const double V = c.tubeVoltage;
    const double E = BinEnergy(bin);
    const double A = target == TargetMaterial::Molybdenum ? 0.03058 - 0.00007494 * V : 0.03658 + 0.000029 * E;
    steps.clear();
    for (double T = E; T <= V; T = T + 0.2) {
        const double r = E / T;
        ElectronStep s;
        s.crossSection = A * (1.0 - k.b1 * r + k.b2 * std::pow(r, 2) - k.b3 * std::pow(r, 3) + k.b4 * std::pow(r, 4));
        s.relativistic = 1.0 + kElectronRestEnergy / T;
        s.stoppingPower = target == TargetMaterial::Molybdenum ? MolybdenumStoppingPower(stoppingPowers, T)
                                                               : TungstenStoppingPower(T);
        s.depth = (std::pow(V, 2) - std::pow(T, 2)) / rangeTimesDensity;
        steps.push_back(s);
    }
}

// Molybdenum K lines: fractions of the column total N for bins 87, 98 and
// 100, added in this order; the filter in the beam selects the set.
struct LineAddition {
    int bin;
    double fraction;
};
using LineSet = std::array<LineAddition, 5>;
constexpr LineSet kLinesMoFilter{{{87, 0.543}, {87, 0.283}, {98, 0.101}, {98, 0.051}, {100, 0.022}}};
constexpr LineSet kLinesRhFilter{{{87, 0.538}, {87, 0.282}, {98, 0.104}, {98, 0.053}, {100, 0.023}}};
constexpr LineSet kLinesNoFilter{{{87, 0.556}, {87, 0.292}, {98, 0.088}, {98, 0.045}, {100, 0.043}}};

void AddCharacteristicLines(EnergyArray& column, double total, const ExposureConditions& c)
{
    const double V = c.tubeVoltage;
    const double R = c.molybdenum > 0.0 ? 0.0379 * V - 0.7866 : 0.0323 * V - 0.6543;
    const LineSet& lines = c.molybdenum > 0.0 ? kLinesMoFilter : c.rhodium > 0.0 ? kLinesRhFilter : kLinesNoFilter;
    // Whatever the sign of R and whether or not the bin lies below the highest
    // filled bin: below 17.4 kV the line bins receive the line term only.
    for (const LineAddition& line : lines)
        column[line.bin] = column[line.bin] + line.fraction * R * total;
}

// The transmission factors of one bin, in the beam's order. A filter of
// thickness 0 transmits exactly 1, so it leaves every product unchanged.
struct BeamPath {
    double beryllium, aluminium, molybdenum, rhodium, silver, air, polycarbonate;
};

BeamPath TransmissionOfBin(int i, const AttenuationTables& mu, const ExposureConditions& c)
{
    // MUs3.dat's sixth column (MuSpare) holds silver.
    return {std::exp(-c.beryllium * mu.MuBe[i]),    std::exp(-c.aluminium * mu.MuAl[i]),
            std::exp(-c.molybdenum * mu.MuMo[i]),   std::exp(-c.rhodium * mu.MuRh[i]),
            std::exp(-c.silver * mu.MuSpare[i]),    std::exp(-c.air * mu.MuAir[i]),
            std::exp(-c.polycarbonate * mu.MuPC[i])};
}

}  // namespace

void checkTubeVoltage(double tubeVoltage)
{
    if (!TubeVoltageAccepted(tubeVoltage)) {
        throw SpectrumError("the tube voltage must lie between 15 and 50 kV");
    }
}

void sumBremsstrahlung(ColumnTable table, const std::vector<double>& pathFactor, const DataTables& tables,
                       TargetMaterial target, const ExposureConditions& c)
{
    const AttenuationTables& mu = tables.attenuation;
    const EnergyArray& muTarget = target == TargetMaterial::Molybdenum ? mu.MuMo : mu.MuW;
    const double rangeTimesDensity = RangeConstant(c.tubeVoltage) * ConstantsOf(target).density;
    const int imax = HighestBin(c.tubeVoltage);
    const int columns = static_cast<int>(table.size()) - 1;

    // Bin by bin; the electron steps of a bin serve all columns.
    std::vector<ElectronStep> steps;
    steps.reserve(kEnergyBinCount + 1);
    for (int i = 2; i <= imax; ++i) {
        CollectSteps(i, c, target, tables.StoppingPowerTable, rangeTimesDensity, steps);
        for (int col = 1; col <= columns; ++col) {
            double U = 0.0;
            for (const ElectronStep& s : steps) {
                const double L = pathFactor[col] * s.depth;
                U = U + std::exp(-muTarget[i] * L) * s.crossSection * s.relativistic / s.stoppingPower;
            }
            table[col][i] = U;
        }
    }
}

void filterAndAddLines(ColumnTable table, const DataTables& tables, TargetMaterial target, const ExposureConditions& c)
{
    const int imax = HighestBin(c.tubeVoltage);
    const int columns = static_cast<int>(table.size()) - 1;
    std::array<BeamPath, kEnergyBinCount + 1> transmission{};
    for (int i = 2; i <= imax; ++i)
        transmission[i] = TransmissionOfBin(i, tables.attenuation, c);
    for (int col = 1; col <= columns; ++col) {
        EnergyArray& column = table[col];
        double total = 0.0;
        for (int i = 2; i <= imax; ++i) {
            const BeamPath& t = transmission[i];
            column[i] = column[i] * t.beryllium * t.aluminium * t.molybdenum * t.rhodium * t.silver * t.air *
                t.polycarbonate / BinEnergy(i);
            total = total + column[i];
        }
        if (target == TargetMaterial::Molybdenum)
            AddCharacteristicLines(column, total, c);
    }
}

double checkedReferenceMaximum(ColumnTable table, double tubeVoltage)
{
    const int imax = HighestBin(tubeVoltage);
    const int columns = static_cast<int>(table.size()) - 1;
    double maximum = 0.0;
    for (int i = 2; i <= imax; ++i) {
        if (table[1][i] > maximum)
            maximum = table[1][i];
    }
    // Filters that absorb the whole beam, or entries beyond the range of numbers, leave
    // nothing to show or to write relative to the maximum.
    if (!(maximum > 0.0) || !std::isfinite(maximum)) {
        throw SpectrumError("the spectrum has no positive value at 0 to 1 degrees: the filters absorb the whole "
                            "beam, or an entry is out of range");
    }
    for (int col = 1; col <= columns; ++col)
        for (int i = 2; i <= imax; ++i)
            if (!std::isfinite(table[col][i]))
                throw SpectrumError("angle column " + std::to_string(col) + ", energy bin " + std::to_string(i) +
                                    ": the spectrum is not a finite number; check the angles and the filters");
    return maximum;
}

}  // namespace tolvan::spectrum::stages
