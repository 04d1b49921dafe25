/*
 * Scales spectrum weights to a sum of one and starts the photon loops. The weights must be
 * normalised before runPhotonLoops, which hands them on as they stand. The generator and tallies
 * go through by reference, so the caller's own objects advance and fill up.
 */
#include "simulation.hpp"

#include "console_report.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/transport/single_precision.hpp"

#include <ostream>

namespace tolvan::engine {

void normaliseSpectrum(Spectrum& spectrum, int angleBinCount, float historyCount)
{
    normaliseSpectrum(spectrum.weight, angleBinCount, historyCount);
}

void normaliseSpectrum(std::span<std::array<float, energyBins>> weight, int angleBinCount, double historyCount)
{
    // The running sum is rounded to float after each addition, so its last digits depend on the
    // loop order: energy outside, angle inside. Swapping the loops can change every weight.
    float sum = 0.0f;
    for (int i = 0; i < energyBins; ++i)
        for (int a = 0; a < angleBinCount; ++a)
            sum = f32(static_cast<double>(sum) + weight[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)]);
    // Written as a negation so that a NaN sum is refused too, before anything is divided.
    if (!(sum > 0.0f))
        throw InputError(spectrumFileName, 0,
                         "the weights of the angle bins that reach the phantom do not add up to a positive sum");
    for (int i = 0; i < energyBins; ++i)
        for (int a = 0; a < angleBinCount; ++a) {
            float& w = weight[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)];
            w = f32(static_cast<double>(w) / sum);
            // The limit lies just under 2^63, about 9.22e18. A weight of 0.5 with 2e19 histories
            // gives 1e19 and throws; weights handled before that stay divided.
            if (static_cast<double>(w) * historyCount >= 9.0e18)
                throw InputError(historyFileName, 1,
                                 "the history count is too large: a single angle and energy bin would start "
                                 "more photons than can be counted");
        }
}

PhotonCounts simulatePhotons(const PhotonLoopInputs& in, RandomGenerator& rng, Tallies& tallies,
                             const PairProgress& progress)
{
    return simulatePhotons<LibraryMaths, IgnoreDeposits>(in, rng, tallies, progress);
}

PhotonCounts runPhotonLoops(const RunInputs& inputs, const Geometry& geometry, RandomGenerator& rng, Tallies& tallies,
                            std::ostream& console, const PhotonLoop& loop)
{
    PhotonLoopInputs in;
    in.geometry = geometry;
    // These pointers borrow from inputs, which must outlive the loop call.
    in.muEnAir = &inputs.muEnAir;
    in.material = &inputs.material;
    // glandIndex counts from 1, so index 5 selects element 4.
    in.muEnMaterial = &inputs.muEnBreast[static_cast<std::size_t>(inputs.phantom.glandIndex - 1)];
    in.spectrum = inputs.spectrum.weight;
    in.lastEnergyRow = inputs.spectrum.lastEnergyRow;
    in.historyCount = inputs.historyCount;
    const PairProgress progress = [&console](int angleBin, int angleBinCount, int energyBin, int lastEnergyRow) {
        console << progressLine(angleBin, angleBinCount, energyBin, lastEnergyRow) << '\n' << std::flush;
    };
    return loop ? loop(in, rng, tallies, progress) : simulatePhotons(in, rng, tallies, progress);
}

}  // namespace tolvan::engine
