#include "simulation.hpp"

#include "beam_source.hpp"
#include "console_report.hpp"
#include "cross_sections.hpp"
#include "interactions.hpp"
#include "random_tables.hpp"
#include "scatter_table.hpp"
#include "single_precision.hpp"
#include "transport.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/random_stream.hpp"

#include <memory>
#include <ostream>
#include <vector>

namespace tolvan::engine {

std::int64_t photonsInBin(float weight, float historyCount)
{
    const double product = static_cast<double>(weight) * historyCount;
    return product > 0.0 ? static_cast<std::int64_t>(product) : 0;
}

void normaliseSpectrum(Spectrum& spectrum, int angleBinCount, float historyCount)
{
    float sum = 0.0f;
    for (int i = 0; i < energyBins; ++i)
        for (int a = 0; a < angleBinCount; ++a)
            sum = f32(static_cast<double>(sum) + spectrum.weight[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)]);
    if (!(sum > 0.0f))
        throw InputError(spectrumFileName, 0,
                         "the weights of the angle bins that reach the phantom do not add up to a positive sum");
    for (int i = 0; i < energyBins; ++i)
        for (int a = 0; a < angleBinCount; ++a) {
            float& w = spectrum.weight[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)];
            w = f32(static_cast<double>(w) / sum);
            if (static_cast<double>(w) * historyCount >= 9.0e18)
                throw InputError(historyFileName, 1,
                                 "the history count is too large: a single angle and energy bin would start "
                                 "more photons than can be counted");
        }
}

PhotonCounts runPhotonLoops(const RunInputs& inputs, const Geometry& geometry, RandomGenerator& rng,
                            Tallies& tallies, std::ostream& console)
{
    // Tables of the run, built once; nothing is allocated per photon.
    const auto randomTables = std::make_unique<RandomTables>();
    const std::array<float, energyBins>& muEnBreast =
        inputs.muEnBreast[static_cast<std::size_t>(inputs.phantom.glandIndex - 1)];
    const auto crossSections = std::make_unique<CrossSectionLookup>(inputs.material, muEnBreast);
    const ScatterTable scatter(inputs.material);
    const auto source = std::make_unique<BeamSource>(geometry, inputs.muEnAir, muEnBreast, *randomTables);
    // The same words as rng, drawn from blocks; rng takes its final state at the end.
    const auto stream = std::make_unique<RandomStream>(rng);
    InteractionContext context{*stream, *randomTables, scatter, *crossSections, tallies};

    const int lastEnergyRow = inputs.spectrum.lastEnergyRow;
    std::vector<CrossSections> entryCoefficients(energyBins + 1);
    for (int i = 10; i <= lastEnergyRow; ++i)
        entryCoefficients[static_cast<std::size_t>(i)] = crossSections->lookup(BeamSource::binEnergy(i));

    PhotonCounts counts;
    Photon photon;
    for (int angleBin = 1; angleBin <= geometry.angleBinCount; ++angleBin) {
        source->selectAngleBin(angleBin);
        for (int energyBin = 10; energyBin <= lastEnergyRow; ++energyBin) {
            console << progressLine(angleBin, geometry.angleBinCount, energyBin, lastEnergyRow) << '\n'
                    << std::flush;
            const std::int64_t photons = photonsInBin(
                inputs.spectrum.weight[static_cast<std::size_t>(angleBin - 1)][static_cast<std::size_t>(energyBin - 1)],
                inputs.historyCount);
            const CrossSections entry = entryCoefficients[static_cast<std::size_t>(energyBin)];
            for (std::int64_t n = 0; n < photons; ++n) {
                if (!source->startPhoton(energyBin, photon, *stream, tallies))
                    continue;
                ++counts.accepted;
                transportPhoton(photon, entry, geometry.thickness, context);
            }
            counts.started += static_cast<std::uint64_t>(photons);
        }
    }
    rng = stream->state();
    return counts;
}

}  // namespace tolvan::engine
