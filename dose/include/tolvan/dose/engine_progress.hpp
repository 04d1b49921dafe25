#pragma once
// The engine's console progress: one "-->" line per (angle bin, energy bin) pair, printed
// before the photons of that pair are started; turned here into a fraction of the run.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tolvan::dose {

struct EngineProgress {
    int angleBin = 0;
    int angleBinCount = 0;
    int energyBin = 0;
    int lastEnergyRow = 0;
};

// Reads "-->  a / A  :  eee / LLL"; nullopt for any other line.
std::optional<EngineProgress> parseProgressLine(std::string_view line);

// Spectrum weights of the pairs, v(column 1 ... 15, energy bin 1 ... 250), which say how
// many photons each pair starts: the fraction done counts photons, not pairs.
using SpectrumWeights = std::array<std::array<double, 251>, 16>;  // the spectrum model's table type

// The share of the run's photons that belong to the pairs before the one `progress`
// names. Without weights (nullptr) every pair counts the same.
double fractionDone(const EngineProgress& progress, const SpectrumWeights* weights);
// The same with the weights of a tolvan-engine job, columns[c - 1][i - 1], any column count.
double fractionDone(const EngineProgress& progress, const std::vector<std::array<float, 250>>& columns);

}  // namespace tolvan::dose
