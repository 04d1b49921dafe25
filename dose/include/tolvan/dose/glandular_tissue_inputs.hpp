#pragma once
// The inputs of the glandular-tissue ratio from the supplied tables, read with the
// engine's own readers, over the angle bins of the engine's own geometry.

#include "tolvan/dose/glandular_tissue_ratio.hpp"

#include "tolvan/engine/geometry.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/spectrum/spectrum_state.hpp"

#include <filesystem>
#include <string>

namespace tolvan::dose {

// The engine's photons run in the angle bins 1 ... this count (the engine's geometry of the
// classic 65 cm source-to-image distance), at most the spectrum's columns.
inline int angleBinsReachingPhantom(double thicknessCm)
{
    const int bins = tolvan::engine::computeGeometry(static_cast<float>(thicknessCm)).angleBinCount;
    return bins < tolvan::spectrum::kAngleColumnCount ? bins : tolvan::spectrum::kAngleColumnCount;
}

// The spectrum in `state` over the angle bins the engine runs, the mu_en of the mixture
// (glandularity index 1 ... 10), of 100 % glandular tissue and of air, and the mixture's
// attenuation, from MUs3.dat, Breast_Muen.dat and Glandular_NN.dat in `dataDirectory`.
// Throws tolvan::engine::InputError when a table cannot be read.
inline GlandularTissueInputs glandularTissueInputsFrom(const std::filesystem::path& dataDirectory,
                                                       const tolvan::spectrum::SpectrumState& state, int glandIndex,
                                                       double thicknessCm)
{
    namespace engine = tolvan::engine;
    const engine::BreastCoefficients muEn = engine::readBreastCoefficients(dataDirectory / "Breast_Muen.dat");
    const engine::AirCoefficients air = engine::readAirCoefficients(dataDirectory / "MUs3.dat");
    const engine::GlandularData material =
        engine::readGlandularData(dataDirectory / engine::glandularFileName(glandIndex));

    GlandularTissueInputs in;
    in.thicknessCm = thicknessCm;
    const int angleBins = angleBinsReachingPhantom(thicknessCm);
    for (int i = 1; i <= 250; ++i) {
        for (int c = 1; c <= angleBins; ++c)
            in.fluence[i] += state.SpectrumTable[c][i];
        in.muEnMixture[i] = muEn[static_cast<std::size_t>(glandIndex - 1)][static_cast<std::size_t>(i - 1)];
        in.muEnGlandular[i] = muEn[9][static_cast<std::size_t>(i - 1)];
        in.muEnAir[i] = air[static_cast<std::size_t>(i - 1)];
    }
    std::vector<AttenuationRow> rows;
    for (int r = 0; r < material.crossSectionRows; ++r) {
        const auto& row = material.crossSection[static_cast<std::size_t>(r)];
        rows.push_back({row.energy, row.coherent, row.incoherent, row.photoelectric});
    }
    in.muMixture = attenuationOnGrid(rows, material.density);
    return in;
}

}  // namespace tolvan::dose
