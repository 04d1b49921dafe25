#pragma once
// F2B.dat, the engine's result file: 54 lines ended by CR LF.
//   lines 1-4 "(E11.4)": air kerma (mGy), maximum surface dose, maximum glandular
//             dose, mean glandular dose (mGy per mGy of air kerma);
//   lines 5-54 "(I3,9E12.4)": layer k = 1..50, then for regions 1, 2, 3 in turn the
//             primary, scattered and total dose as fractions of the maximum surface dose.

#include "tolvan/exchange/file_names.hpp"
#include "tolvan/exchange/result_layout.hpp"

#include <array>
#include <filesystem>
#include <string>

namespace tolvan::engine {

inline constexpr int resultLayers = tolvan::exchange::resultLayers;
inline constexpr const char* resultFileName = tolvan::exchange::resultFileName;

struct ResultFile {
    float airKerma = 0.0f;
    float maxSurfaceDose = 0.0f;
    float maxGlandularDose = 0.0f;
    float meanGlandularDose = 0.0f;
    // depthDose[k-1][r-1][c-1]: layer k, region r (1 chest wall, 2 central, 3 nipple
    // side), component c (1 primary, 2 scattered). The total column is written as
    // their single-precision sum.
    std::array<std::array<std::array<float, 2>, 3>, resultLayers> depthDose{};
};

// The file's text, exactly as written.
std::string formatResultFile(const ResultFile& result);

// Writes F2B.dat whole (temporary file renamed into place). Throws OutputError.
void writeResultFile(const std::filesystem::path& path, const ResultFile& result);

// Reads a file of this layout by its fields (the totals are read and not kept).
// Throws InputError naming the line and field.
ResultFile readResultFile(const std::filesystem::path& path);

}  // namespace tolvan::engine
