#pragma once
// The factor that turns the phantom mixture's absorbed dose into the dose to the
// glandular tissue inside it, as the dosimetry protocols define it (Dance et al.,
// Boone): D_g = D_mix x mu_en,g(E) / mu_en,mix(E), with mu_en,g of 100 % glandular
// tissue, averaged over the energy the photons deposit. Pure arithmetic on tables
// indexed like the engine's energy grid (entry i = 1 ... 250 for 0.2 i keV, entry 0 unused).

#include <array>
#include <vector>

namespace tolvan::dose {

using EnergyBinArray = std::array<double, 251>;

struct GlandularTissueInputs {
    EnergyBinArray fluence{};        // photons per energy bin, summed over the angle bins the engine runs
    EnergyBinArray muEnMixture{};    // cm^2/g, the phantom's mixture (Breast_Muen.dat field glandIndex + 1)
    EnergyBinArray muEnGlandular{};  // cm^2/g, 100 % glandular tissue (field 11)
    EnergyBinArray muEnAir{};        // cm^2/g, dry air (MUs3.dat field 8)
    EnergyBinArray muMixture{};      // 1/cm, total attenuation of the mixture, coherent scattering included
    double thicknessCm = 5.0;
};

// The ratio averaged with three sets of weights.
struct GlandularTissueRatios {
    double averageDose = 1.0;       // primary energy deposited in the depth the average covers (layers 5 ... N - 4)
    double maxDose = 1.0;           // primary energy deposited in layer 5 (0.4 ... 0.5 cm)
    double airKermaWeighted = 1.0;  // air kerma of the incident spectrum, N E mu_en,air
};

// The weights: photons per bin x E x mu_en,mix x the integral over the depth range of
// exp(-mu z) (normal incidence; the beam's obliquity of at most 14 degrees and the scattered
// photons are left out; their share of the deposit lies at lower energies, where the
// ratio changes slowly). Bins 1 ... 9 (below 2 keV) are never started by the engine and
// are left out. Expects a fluence with at least one positive weight from bin 10 on.
GlandularTissueRatios spectrumAveragedRatios(const GlandularTissueInputs& inputs);

// mu_en,g / mu_en,mix at energy E (keV), both interpolated linearly on the 0.2-keV grid
// as the engine interpolates mu_en (E at most 50 keV; the last bin at 50 keV; below 0.2 keV
// the first bin).
double glandularTissueRatioAt(const GlandularTissueInputs& inputs, double energyKeV);

// Total attenuation coefficient in 1/cm at 0.2 i keV for i = 1 ... 250 from the rows of a
// Glandular_NN.dat table (energies in keV, increasing; coefficients in cm^2/g) as the engine
// computes it: each of the three coefficients on a straight line in ln E - ln c between the
// rows that bracket E, then their sum times the density (the sum of the three lines is not
// the line of the sums: that would attenuate a little more). A repeated energy (an
// absorption edge) takes the row above the edge.
struct AttenuationRow {
    double energyKeV = 0.0;
    double coherent = 0.0;
    double incoherent = 0.0;
    double photoelectric = 0.0;
};
EnergyBinArray attenuationOnGrid(const std::vector<AttenuationRow>& rows, double density);

// The three coefficients of the same rows on the grid, each on its own line as above
// (cm^2/g; zero everywhere for fewer than two rows).
struct InteractionCoefficients {
    EnergyBinArray coherent{};
    EnergyBinArray incoherent{};
    EnergyBinArray photoelectric{};
};
InteractionCoefficients interactionCoefficientsOnGrid(const std::vector<AttenuationRow>& rows);

}  // namespace tolvan::dose
