#pragma once
// Reference values for the checks of the committed data files, typed from NIST SRD 126
// (Hubbell and Seltzer), tools/physics-data/nist/, and the breast-tissue composition table.

#include <array>

namespace tolvan::physics_data {

// A MUs3.dat field at a tabulated NIST energy: field (2 ... 10, as the file numbers them),
// the density the file multiplies mu/rho by (1 for air's mu_en/rho), the energy bin
// (0.2 keV each) and NIST's value in cm2/g.  At the Mo K edge (listed at 20 keV) the grid
// takes the value above the edge.
struct GridValue {
    const char* what;
    int field;
    double density;
    int bin;
    double nist;
};

inline constexpr GridValue kMus3NistValues[] = {
    {"Mo 15 keV, below the K edge", 2, 10.22, 75, 28.54},
    {"Mo 20 keV, above the K edge", 2, 10.22, 100, 80.54},
    {"Mo 30 keV", 2, 10.22, 150, 28.10},
    {"Rh 15 keV", 3, 12.41, 75, 35.18},
    {"Al 20 keV", 4, 2.699, 100, 3.441},
    {"Be 20 keV", 5, 1.848, 100, 0.2251},
    {"Ag 10 keV", 6, 10.49, 50, 119.3},
    {"Ag 20 keV", 6, 10.49, 100, 18.36},
    {"Ag 30 keV, above the K edge", 6, 10.49, 150, 36.68},
    {"Ag 40 keV", 6, 10.49, 200, 17.20},
    {"air 20 keV", 7, 0.001205, 100, 0.7779},
    {"air mu_en 10 keV", 8, 1.0, 50, 4.742},
    {"air mu_en 20 keV", 8, 1.0, 100, 0.5389},
    {"air mu_en 30 keV", 8, 1.0, 150, 0.1537},
    {"W 20 keV", 10, 19.3, 100, 65.73},
};

// The files keep six significant digits of these coefficients.
inline constexpr double kSixDigits = 5e-6;

// Breast tissue: glandular fraction, density (g/cm3) and weight fractions of
// H, C, N, O, P as published (rounded to 0.001; normalise before mixing).
struct BreastTissue {
    int percent;
    double density;
    std::array<double, 5> weights;
};
inline constexpr BreastTissue kBreastTissues[] = {
    {10, 0.9399, {0.111, 0.576, 0.019, 0.294, 0.001}}, {20, 0.9501, {0.110, 0.532, 0.020, 0.336, 0.002}},
    {30, 0.9605, {0.109, 0.488, 0.022, 0.379, 0.002}}, {40, 0.9711, {0.108, 0.445, 0.023, 0.421, 0.003}},
    {50, 0.9819, {0.107, 0.401, 0.025, 0.464, 0.003}}, {60, 0.9930, {0.106, 0.358, 0.026, 0.507, 0.003}},
    {70, 1.0044, {0.105, 0.315, 0.028, 0.549, 0.004}}, {80, 1.0160, {0.104, 0.271, 0.029, 0.592, 0.004}},
    {90, 1.0278, {0.103, 0.227, 0.030, 0.634, 0.005}}, {100, 1.0400, {0.102, 0.184, 0.032, 0.677, 0.005}},
};

// The 0 % (adipose) row of the same table, in Glandular_0.dat and Breast_Muen_0.dat.
inline constexpr BreastTissue kAdiposeTissue{0, 0.9301, {0.112, 0.619, 0.017, 0.251, 0.001}};

// NIST mu/rho and mu_en/rho of H, C, N, O, P at 20 keV, cm2/g.
inline constexpr std::array<double, 5> kMuAt20keV{0.3695, 0.4420, 0.6178, 0.8651, 5.352};
inline constexpr std::array<double, 5> kMuEnAt20keV{0.01355, 0.2238, 0.3867, 0.6179, 4.939};

// Mixture rule over the normalised weight fractions.
inline double mixture(const BreastTissue& tissue, const std::array<double, 5>& coefficients)
{
    double sum = 0.0, total = 0.0;
    for (std::size_t k = 0; k < 5; ++k) {
        sum += tissue.weights[k] * coefficients[k];
        total += tissue.weights[k];
    }
    return sum / total;
}

}  // namespace tolvan::physics_data
