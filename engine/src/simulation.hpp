#pragma once
// The photon loops: every emission-angle bin that reaches the phantom, every
// energy bin from 10 to the last one with weight, the photons of each pair.

#include "geometry.hpp"
#include "scoring.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/random_generator.hpp"

#include <cstdint>
#include <iosfwd>

namespace tolvan::engine {

struct RunInputs {
    AirCoefficients muEnAir{};
    Spectrum spectrum;  // normalised over the angle bins used before the loops
    PhantomSettings phantom;
    GlandularData material;
    BreastCoefficients muEnBreast{};
    float historyCount = 0.0f;
};

struct PhotonCounts {
    std::uint64_t started = 0;
    std::uint64_t accepted = 0;
};

// photonsInBin of a pair: the integer part of the normalised weight times the
// history count.
std::int64_t photonsInBin(float weight, float historyCount);

// Divides the weights of angle bins 1..angleBinCount by their sum over all 250
// energy bins. Throws InputError when the sum is not above 0, or when a pair would
// start more photons than a 64-bit count holds.
void normaliseSpectrum(Spectrum& spectrum, int angleBinCount, float historyCount);

// Runs all photons, printing a progress line before each pair.
PhotonCounts runPhotonLoops(const RunInputs& inputs, const Geometry& geometry, RandomGenerator& rng,
                            Tallies& tallies, std::ostream& console);

}  // namespace tolvan::engine
