#pragma once
// The engine's input files and the tables they fill. Every reader opens its file,
// reads it completely, closes it and returns a plain struct; a failure throws
// InputError naming the file, the line and the field. Indices in the structs are
// 0-based: data line i (energy bin i, 0.2*i keV) is element i-1.

#include "tolvan/exchange/file_names.hpp"

#include <array>
#include <filesystem>
#include <string>

namespace tolvan::engine {

inline constexpr int energyBins = 250;
inline constexpr int angleBins = 15;
inline constexpr int glandularities = 10;
inline constexpr int maxCrossSectionRows = 30;
inline constexpr int scatterRows = 45;

// MUs3.dat and Breast_Muen.dat: a header line, then 250 lines of "(E9.3,10E13.4)".
// fields[i][f-1] is field f (1..11) of data line i+1; field 1 is the energy.
struct CoefficientTable {
    std::array<std::array<float, 11>, energyBins> fields{};
};
CoefficientTable readCoefficientTable(const std::filesystem::path& path);

// MUs3.dat field 8: mass energy-absorption coefficient of air, cm^2/g, per energy bin.
using AirCoefficients = std::array<float, energyBins>;
AirCoefficients readAirCoefficients(const std::filesystem::path& path);

// Breast_Muen.dat: muEnBreast[g-1][i-1], glandularity g = 1..10 (10 % .. 100 %), cm^2/g.
using BreastCoefficients = std::array<std::array<float, energyBins>, glandularities>;
BreastCoefficients readBreastCoefficients(const std::filesystem::path& path);

// B_SPCTL.dat: 250 lines of "(F5.1,15F13.5)", no header.
struct Spectrum {
    std::array<std::array<float, energyBins>, angleBins> weight{};  // weight[a-1][i-1]
    int lastEnergyRow = 0;  // highest line with a positive weight in angle bin 1
};
// Throws InputError also when no line has a positive weight in angle bin 1.
Spectrum readSpectrum(const std::filesystem::path& path);

// Phantom.dat: the glandularity index (free-format integer) and the thickness in cm
// (free-format real on a later line).
struct PhantomSettings {
    int glandIndex = 0;         // 1..10
    float thickness = 0.0f;     // cm
    std::string glandFileName;  // Glandular_10.dat .. Glandular_100.dat
};
// Throws InputError also for a glandIndex outside 1..10 (no file belongs to it) and
// for a thickness outside (0.8, 5.1] cm: at or below 0.8 cm no layer lies between
// the four layers next to each surface that the mean dose leaves out, and the depth
// tally has room for 51 layers.
PhantomSettings readPhantomSettings(const std::filesystem::path& path);
// The material file of a glandularity index 1..10.
std::string glandularFileName(int glandIndex);

// Glandular_NN.dat.
struct CrossSectionRow {
    float energy = 0.0f;  // keV (the file gives MeV)
    float coherent = 0.0f;
    float incoherent = 0.0f;
    float photoelectric = 0.0f;
    float unused5 = 0.0f;
    float unused6 = 0.0f;
};
struct ScatterRow {
    float momentumTransfer = 0.0f;      // x = sin(theta/2) / lambda, 1/Angstrom
    float formFactorCumulative = 0.0f;  // A(x)
    float incoherentFunction = 0.0f;    // S(x)
};
struct GlandularData {
    float density = 0.0f;  // g/cm^3
    int crossSectionRows = 0;
    std::array<CrossSectionRow, maxCrossSectionRows> crossSection{};
    std::array<ScatterRow, scatterRows> scatterTable{};
    float incoherentFunctionMax = 0.0f;    // S(45)
    float formFactorCumulativeMax = 0.0f;  // A(45)
    // File lines, for reports: the density, the first row of each block.
    int densityLine = 0;
    int crossSectionLine = 0;
    int scatterLine = 0;
};
// Throws InputError also for a crossSectionRows outside 1..30 (the table holds 30).
GlandularData readGlandularData(const std::filesystem::path& path);

// HIST.dat: one free-format real, the number of photon histories; a negative one
// is refused.
float readHistoryCount(const std::filesystem::path& path);

// File names in the working directory.
inline constexpr const char* airFileName = tolvan::exchange::attenuationFileName;
inline constexpr const char* spectrumFileName = tolvan::exchange::spectrumFileName;
inline constexpr const char* phantomFileName = tolvan::exchange::phantomFileName;
inline constexpr const char* breastFileName = tolvan::exchange::energyAbsorptionFileName;
inline constexpr const char* historyFileName = tolvan::exchange::historyFileName;

}  // namespace tolvan::engine
