/*
 * Refuses input tables that break the rules of the simulation, reporting file, line and field of
 * the first offending value as an InputError. The tables must be read beforehand, because the
 * checks use the line numbers and last-row maxima that readGlandularData stores.
 * checkGlandularData needs one tissue file alone, while checkSpectrumSum also needs the angle bin
 * count and checkUsedCoefficients the last energy row of the spectrum.
 */
#include "tolvan/engine/input_checks.hpp"

#include "tolvan/engine/transport/maths.hpp"
#include "tolvan/engine/transport/single_precision.hpp"
#include "tolvan/engine/errors.hpp"

#include <cmath>
#include <cstdio>

namespace tolvan::engine {

namespace {

std::string number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

void checkCrossSections(const GlandularData& data, const std::string& file)
{
    const int n = data.crossSectionRows;
    const int first = data.crossSectionLine;
    // Comes first because the test of the second energy, after the loop, reads crossSection[1].
    if (n < 2)
        throw InputError(file, first, "the cross-section table needs at least two rows to interpolate between");
    const char* names[] = {"coherent", "incoherent", "photoelectric"};
    for (int r = 1; r <= n; ++r) {
        const CrossSectionRow& row = data.crossSection[static_cast<std::size_t>(r - 1)];
        const int line = first + r - 1;
        // Written as !(x > 0) rather than x <= 0 so that a NaN, for which both comparisons are
        // false, is refused as well.
        if (!(row.energy > 0.0f))
            throw InputError(file, line, "field 1: the energy must be above 0");
        // Equal neighbours pass here, so an energy may appear twice in a row; only the first pair
        // must differ, which is tested after the loop. Stored energies are in keV, hence the
        // division by 1000 to quote the MeV of the file.
        if (r >= 2 && row.energy < data.crossSection[static_cast<std::size_t>(r - 2)].energy)
            throw InputError(file, line,
                             "field 1: the energy " + number(row.energy / 1000.0f) +
                                 " MeV is below the energy of the line before; energies must ascend");
        const float coefficients[] = {row.coherent, row.incoherent, row.photoelectric};
        for (int f = 0; f < 3; ++f)
            if (!(coefficients[f] > 0.0f))
                throw InputError(file, line,
                                 "field " + std::to_string(f + 2) + ": the " + names[f] +
                                     " coefficient must be above 0 (its logarithm is taken)");
    }
    if (!(data.crossSection[1].energy > data.crossSection[0].energy))
        throw InputError(file, first + 1, "field 1: the second energy must exceed the first");
    // The limit is in keV. A last row of exactly 0.050 MeV is stored as 50 and refused.
    if (!(data.crossSection[static_cast<std::size_t>(n - 1)].energy > 50.0f))
        throw InputError(file, first + n - 1,
                         "field 1: the last energy must exceed 0.050 MeV, the highest photon energy");
}

void checkScatterTable(const GlandularData& data, const std::string& file)
{
    const int first = data.scatterLine;
    const auto& t = data.scatterTable;
    // Row 1 has no predecessor, so the comparison starts at row 2. The momentum transfer must rise
    // strictly, which keeps the step between rows above zero, whereas the cumulative form factor
    // may stay level.
    for (int j = 2; j <= scatterRows; ++j) {
        const int line = first + j - 1;
        if (!(t[static_cast<std::size_t>(j - 1)].momentumTransfer >
              t[static_cast<std::size_t>(j - 2)].momentumTransfer))
            throw InputError(file, line, "field 1: the momentum transfer must exceed that of the line before");
        if (t[static_cast<std::size_t>(j - 1)].formFactorCumulative <
            t[static_cast<std::size_t>(j - 2)].formFactorCumulative)
            throw InputError(file, line, "field 2: the cumulative form factor must not decrease");
    }
    const int last = first + scatterRows - 1;
    if (!(data.formFactorCumulativeMax > 0.0f))
        throw InputError(file, last, "field 2: the last cumulative form factor must be above 0");
    if (!(data.incoherentFunctionMax > 0.0f))
        throw InputError(file, last, "field 3: the last incoherent scattering function value must be above 0");
    if (!(t[scatterRows - 1].momentumTransfer > largestMomentumTransfer()))
        throw InputError(file, last,
                         "field 1: the last momentum transfer must exceed " + number(largestMomentumTransfer()) +
                             " (50 keV scattered backward)");
}

}  // namespace

float largestMomentumTransfer()
{
    // The sine of half the 180-degree backward angle is 1, so this is 50 / 12.4, about 4.032258.
    return f32(LibraryMaths::sin(static_cast<double>(pi) * 0.5) * 50.0 / 12.4);
}

void checkSpectrumSum(const Spectrum& spectrum, int angleBinCount)
{
    // The total is rounded to single precision after each term, so the report names the field at
    // which a float total stops being finite. Angle bin a is field a + 1, because field 1 is not a
    // weight. Bins beyond angleBinCount are not added, and that count must not exceed the stored
    // angle bins.
    float sum = 0.0f;
    for (int i = 1; i <= energyBins; ++i)
        for (int a = 1; a <= angleBinCount; ++a) {
            sum = f32(static_cast<double>(sum) +
                      spectrum.weight[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(i - 1)]);
            if (!std::isfinite(sum))
                throw InputError(spectrumFileName, i,
                                 "field " + std::to_string(a + 1) +
                                     ": the weights of the angle bins that reach the "
                                     "phantom add up to more than single precision holds from this field on");
        }
}

void checkUsedCoefficients(const AirCoefficients& muEnAir, const BreastCoefficients& muEnBreast, int glandIndex,
                           int lastEnergyRow)
{
    // glandIndex counts from 1, and index 5 is field 6 of the file. Rows after lastEnergyRow are
    // not tested, so zeros are accepted there. Row i stands on file line i + 1, below the header.
    const auto& breast = muEnBreast[static_cast<std::size_t>(glandIndex - 1)];
    for (int i = 1; i <= lastEnergyRow; ++i) {
        if (!(muEnAir[static_cast<std::size_t>(i - 1)] > 0.0f))
            throw InputError(airFileName, i + 1,
                             "field 8: the energy-absorption coefficient of air " +
                                 number(muEnAir[static_cast<std::size_t>(i - 1)]) +
                                 " must be above 0 (the spectrum reaches this energy row)");
        if (!(breast[static_cast<std::size_t>(i - 1)] > 0.0f))
            throw InputError(breastFileName, i + 1,
                             "field " + std::to_string(glandIndex + 1) +
                                 ": the energy-absorption coefficient of the breast tissue " +
                                 number(breast[static_cast<std::size_t>(i - 1)]) +
                                 " must be above 0 (the spectrum reaches this energy row)");
    }
}

void checkGlandularData(const GlandularData& data, const std::string& fileName)
{
    if (!(data.density > 0.0f))
        throw InputError(fileName, data.densityLine, "the density must be above 0");
    checkCrossSections(data, fileName);
    checkScatterTable(data, fileName);
}

}  // namespace tolvan::engine
