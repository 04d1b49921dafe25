#pragma once
// tolvan-batch dose: the protocols' glandular-tissue dose beside the engine's doses.
// The engine's maximum and average glandular dose are the absorbed dose of the
// homogeneous mixture; the protocols (Dance et al., Boone) give the dose to the
// glandular tissue inside it. The factor between them comes from the supplied tables and
// the spectrum, not from the engine run, so F2B.dat and the windows are untouched.

#include "tolvan/dose/batch_statistics.hpp"
#include "tolvan/dose/glandular_tissue_ratio.hpp"
#include "tolvan/json/json.hpp"

#include "tolvan/spectrum/spectrum_state.hpp"

#include <filesystem>
#include <string>

namespace tolvan::dose {

// The three averages of mu_en(100 % glandular) / mu_en(mixture) for the spectrum in
// `state`, a phantom of glandularity index 1 ... 10 and thickness (cm), from MUs3.dat,
// Breast_Muen.dat and Glandular_NN.dat in `dataDirectory`. Throws
// tolvan::engine::InputError when a table cannot be read.
GlandularTissueRatios loadGlandularTissueRatios(const std::filesystem::path& dataDirectory,
                                                const tolvan::spectrum::SpectrumState& state, int glandIndex,
                                                double thicknessCm);

// Text lines: which dose is which, and the two glandular-tissue doses.
std::string glandularTissueText(const GlandularTissueRatios& ratios, const MeanAndError& maxDose,
                                const MeanAndError& averageDose, std::size_t batches);

// glandular_tissue_max_dose, glandular_tissue_average_dose (with _stderr for 2 or more
// batches) and the ratios in glandular_tissue_ratios.
void addGlandularTissueJson(tolvan::json::Json& json, const GlandularTissueRatios& ratios, const MeanAndError& maxDose,
                            const MeanAndError& averageDose, std::size_t batches);

}  // namespace tolvan::dose
