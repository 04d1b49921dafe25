#pragma once
// ResultRecord: one dose result as the results window shows it, filled either by the
// evaluation of a finished engine run or by loading a saved result file.

#include <array>
#include <string>

namespace frontend {

inline constexpr int SettingsSlotCount = 15;
// The slots that hold description lines, in the order they are shown and saved;
// slots 4, 13 and 14 are never used.
inline constexpr std::array<int, 12> UsedSettingsSlots = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};

inline constexpr int DepthDoseRegions = 3;     // 1 chest-wall side, 2 central, 3 nipple side
inline constexpr int DepthDoseComponents = 3;  // 0 total, 1 primary, 2 scatter
inline constexpr int DepthDoseBins = 50;       // bin k covers (k - 1) mm to k mm

struct ResultRecord {
    std::array<std::string, SettingsSlotCount> SettingsLines;  // UTF-8
    double PhantomThickness = 0.0;                             // cm
    double ReferenceAirKerma = 1.0;                            // mGy, free in air 60 cm from the focal spot
    double ReferenceDose = 0.0;                                // mGy, the dose of PDD = 100 %
    double MaxGlandularDose = 0.0;                             // mGy
    double AverageGlandularDose = 0.0;                         // mGy
    double MeanPddRatio = 0.0;                                 // AverageGlandularDose / ReferenceDose

    // PDD as a fraction (1.0 = 100 %) of `region` 1 ... 3, `component` 0 ... 2, `bin` 1 ... 50.
    // Does not check its arguments.
    double& Pdd(int region, int component, int bin) { return table_[region - 1][component][bin - 1]; }
    double Pdd(int region, int component, int bin) const { return table_[region - 1][component][bin - 1]; }

private:
    std::array<std::array<std::array<double, DepthDoseBins>, DepthDoseComponents>, DepthDoseRegions> table_{};
};

}  // namespace frontend
