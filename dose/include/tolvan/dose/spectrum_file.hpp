#pragma once
// A spectrum given as a file: lines of an energy (keV) and a relative number of photons, on
// any grid, "#" starting a comment. It is put on the engine's grid of 0.2 keV points by
// sharing each line's photons between the two grid energies around it in inverse proportion
// to the distance: the photon count and the mean energy stay exactly as they were.

#include <array>
#include <filesystem>
#include <string>

namespace tolvan::dose {

struct RebinnedSpectrum {
    std::array<float, 250> weights{};  // energy bin i (0.2 i keV) at i - 1
    double fileMeanKeV = 0.0;          // the mean energy of the file's lines
    double gridMeanKeV = 0.0;          // the mean energy on the grid (as single-precision weights)
    int lines = 0;
};

// Throws std::runtime_error naming the file and the line: a field that is not a number, a
// line without two fields, an energy outside 0.2 ... 50 keV, a negative weight, no positive
// weight at all.
RebinnedSpectrum readSpectrumFile(const std::filesystem::path& path);
RebinnedSpectrum parseSpectrumText(const std::string& text, const std::string& fileName);

}  // namespace tolvan::dose
