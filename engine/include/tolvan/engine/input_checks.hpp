#pragma once
// Start-up checks of the material file: the conditions under which the
// cross-section lookup and the scattering samplers stay inside their tables and
// divide by nothing that is zero. The engine refuses a file that fails one.

#include "tolvan/engine/input_files.hpp"

#include <string>

namespace tolvan::engine {

// The largest momentum transfer an incoherent scattering can produce at 50 keV
// (backward scattering with the engine's pi), as the sampler rounds it.
float largestMomentumTransfer();

// Throws InputError(fileName, line, what is wrong) for: a density <= 0; fewer
// than two cross-section rows; an energy <= 0; energies that decrease; equal
// energies in rows 1 and 2 (the lookup extrapolates on that segment); a last
// energy not above 50 keV; a coherent, incoherent or photoelectric coefficient
// <= 0; momentum transfers that do not increase strictly; a cumulative form
// factor that decreases or whose last value is <= 0; a last incoherent function
// value <= 0; a last momentum transfer not above largestMomentumTransfer().
void checkGlandularData(const GlandularData& data, const std::string& fileName);

// Throws InputError naming B_SPCTL.dat, the line and the field where the sum of the
// weights of the angle bins 1 .. angleBinCount, added in the order the engine adds
// them (energy rows outer, angle bins inner), leaves the single-precision range.
void checkSpectrumSum(const Spectrum& spectrum, int angleBinCount);

// Throws InputError naming the file, line and field of the first coefficient <= 0
// among those the run uses: MUs3.dat field 8 and Breast_Muen.dat field glandIndex + 1
// on the lines of energy rows 1 .. lastEnergyRow (a photon never gains energy).
// Coefficients above the single-precision range are refused by the reader already.
void checkUsedCoefficients(const AirCoefficients& muEnAir, const BreastCoefficients& muEnBreast, int glandIndex,
                           int lastEnergyRow);

}  // namespace tolvan::engine
