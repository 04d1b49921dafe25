/*
 * A compile-time table with one row per 10 % step of glandular fraction, held as text so that the
 * digits, trailing zeros included, stay as written.
 */
#pragma once
// The breast-equivalent homogeneous phantom materials: density and
// composition by weight for glandular fractions of 0 … 100 %.
#include <array>

namespace frontend {

struct PhantomMaterial {
    int glandularPercent;
    const char* density;  // g/cm³, as tabulated
    const char* hydrogen;
    const char* carbon;
    const char* nitrogen;
    const char* oxygen;
    const char* phosphorus;
};

// Rows ascend in steps of 10, so a row's index is its percentage divided by 10. The weights are
// rounded fractions: the 50 % row adds up to 1.000, the 10 % row to 1.001.
inline constexpr std::array<PhantomMaterial, 11> PhantomMaterials{{
    {0, "0.9301", "0.112", "0.619", "0.017", "0.251", "0.001"},
    {10, "0.9399", "0.111", "0.576", "0.019", "0.294", "0.001"},
    {20, "0.9501", "0.110", "0.532", "0.020", "0.336", "0.002"},
    {30, "0.9605", "0.109", "0.488", "0.022", "0.379", "0.002"},
    {40, "0.9711", "0.108", "0.445", "0.023", "0.421", "0.003"},
    {50, "0.9819", "0.107", "0.401", "0.025", "0.464", "0.003"},
    {60, "0.9930", "0.106", "0.358", "0.026", "0.507", "0.003"},
    {70, "1.0044", "0.105", "0.315", "0.028", "0.549", "0.004"},
    {80, "1.0160", "0.104", "0.271", "0.029", "0.592", "0.004"},
    {90, "1.0278", "0.103", "0.227", "0.030", "0.634", "0.005"},
    {100, "1.0400", "0.102", "0.184", "0.032", "0.677", "0.005"},
}};

}  // namespace frontend
