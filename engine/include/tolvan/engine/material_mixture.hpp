#pragma once
// Phantom materials between the supplied 10 % steps. A material is the content of a
// Glandular_NN.dat and its column of mass energy-absorption coefficients; the
// mixture of two neighbouring steps at a weight fraction w of the upper one mixes
// every per-mass quantity linearly by weight (the interaction coefficients, the
// cumulative form factor and the incoherent scattering function, muEn/rho) and the
// density by 1/rho = w/rho_upper + (1 - w)/rho_lower.

#include "tolvan/engine/input_files.hpp"

#include <array>
#include <filesystem>

namespace tolvan::engine {

struct Material {
    GlandularData data;                    // density, cross sections and scattering table
    std::array<float, energyBins> muEn{};  // mass energy-absorption coefficient per energy bin, cm^2/g
    bool empty() const { return data.crossSectionRows == 0; }
};

// The materials of 0, 10, ... 100 % glandular tissue by weight: steps[p / 10].
inline constexpr int materialStepCount = 11;
using MaterialSteps = std::array<Material, materialStepCount>;

// The mixture with the weight fraction upperWeight (0 .. 1) of upper. Both tables must
// have the same energies and momentum transfers (every supplied file has); throws
// std::invalid_argument naming the first row that differs. upperWeight 0 gives lower
// exactly, 1 gives upper exactly. Values are rounded once to float.
Material mixMaterials(const Material& lower, const Material& upper, double upperWeight);

// The material of glandularPercent (0 .. 100) from the steps around it.
Material materialAt(const MaterialSteps& steps, int glandularPercent);

// The supplied steps of a data folder: Glandular_0.dat ... Glandular_100.dat with the columns
// of Breast_Muen.dat (10 ... 100 %) and Breast_Muen_0.dat (0 %, energy and one coefficient per
// line, "(E9.3,E13.4)"). Throws InputError naming the file, line and field.
MaterialSteps readMaterialSteps(const std::filesystem::path& dataDirectory);
inline constexpr const char* adiposeGlandularFileName = "Glandular_0.dat";
inline constexpr const char* adiposeMuEnFileName = "Breast_Muen_0.dat";

}  // namespace tolvan::engine
