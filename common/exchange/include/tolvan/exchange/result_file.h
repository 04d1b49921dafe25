#pragma once
// F2B.dat as the evaluation reads it: the engine's air kerma, the three dose figures
// per 1 mGy of air kerma and the depth-dose table, 504 numbers in free format.

#include "tolvan/exchange/file_names.hpp"
#include "tolvan/exchange/result_layout.hpp"

#include <array>
#include <filesystem>

namespace frontend {

inline constexpr const char* ResultFileName = tolvan::exchange::resultFileName;
inline constexpr int DepthBinCount = tolvan::exchange::resultLayers;
inline constexpr int RegionCount = tolvan::exchange::resultRegions;

struct EngineResult {
    double AirKerma = 0.0;              // mGy at 60 cm from the focal spot, of the simulated photons
    double ReferenceDose = 0.0;         // maximum surface dose: the dose of PDD = 100 %
    double MaxGlandularDose = 0.0;      // per 1 mGy of air kerma
    double AverageGlandularDose = 0.0;  // per 1 mGy of air kerma

    // The 50 layer rows as they stand after the header: field 0 is the row's depth index
    // (not used: rows are taken in file order), then for region 1, 2, 3 in turn the
    // primary, scatter and total PDD as fractions (1.0 = 100 %).
    std::array<std::array<double, 10>, DepthBinCount> Rows{};

    // PDD of `region` 1 ... 3, `component` 0 total, 1 primary, 2 scatter, depth `bin`
    // 1 ... 50 (bin k covers (k - 1) mm to k mm). Does not check its arguments.
    double DepthDose(int region, int component, int bin) const;
};

// Reads F2B.dat in `workingDirectory`; throws tolvan::format::FileError naming the file and what
// is wrong (missing, ends early, an item that is not a number).
EngineResult ReadResultFile(const std::filesystem::path& workingDirectory);

}  // namespace frontend
