#pragma once
// The photon loops: every emission-angle bin that reaches the phantom, every energy
// bin from 10 to the last one with weight, the photons of each pair, each followed
// to the end of its history. A template over two policies:
//   Maths     the transcendental calls (transport/maths.hpp; LibraryMaths);
//   Observer  the deposit observer (transport/scoring.hpp; IgnoreDeposits).
// The engine library runs LibraryMaths and IgnoreDeposits, which the optimiser
// removes; a program that counts the calls or weights the deposits instantiates the
// loops with its own. Both policies change nothing of what the loops compute.

#include "tolvan/engine/geometry.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/engine/random_stream.hpp"
#include "tolvan/engine/tallies.hpp"
#include "tolvan/engine/transport/beam_source.hpp"
#include "tolvan/engine/transport/cross_sections.hpp"
#include "tolvan/engine/transport/interactions.hpp"
#include "tolvan/engine/transport/maths.hpp"
#include "tolvan/engine/transport/random_tables.hpp"
#include "tolvan/engine/transport/scatter_table.hpp"
#include "tolvan/engine/transport/scoring.hpp"
#include "tolvan/engine/transport/transport.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tolvan::engine {

struct PhotonCounts {
    std::uint64_t started = 0;   // photons of all pairs, accepted or not
    std::uint64_t accepted = 0;  // photons that entered the field
};

// What the loops need, already read and checked.
struct PhotonLoopInputs {
    Geometry geometry;
    const AirCoefficients* muEnAir = nullptr;
    const GlandularData* material = nullptr;                      // the phantom's material (between the shells)
    const std::array<float, energyBins>* muEnMaterial = nullptr;  // its mass energy-absorption coefficients
    // The shell's material, used when geometry.shellLayers > 0.
    const GlandularData* shellMaterial = nullptr;
    const std::array<float, energyBins>* muEnShell = nullptr;
    // spectrum[a-1][i-1], normalised over the angle bins 1 .. geometry.angleBinCount.
    std::span<const std::array<float, energyBins>> spectrum;
    int lastEnergyRow = 0;  // energy bins 10 .. lastEnergyRow are simulated
    double historyCount = 0.0;
};

// Called before the photons of each (angle bin, energy bin) pair.
using PairProgress = std::function<void(int angleBin, int angleBinCount, int energyBin, int lastEnergyRow)>;

// photonsInBin of a pair: the integer part of the normalised weight times the
// history count.
inline std::int64_t photonsInBin(float weight, double historyCount)
{
    const double product = static_cast<double>(weight) * historyCount;
    return product > 0.0 ? static_cast<std::int64_t>(product) : 0;
}

namespace detail {

// The loops over the pairs and their photons, for a phantom with (Layered) or without
// internal material boundaries: two functions, each with the transport inlined.
template <bool Layered, class Maths, class Observer>
PhotonCounts photonPairs(const PhotonLoopInputs& in, BeamSource& source,
                         const std::vector<CrossSections>& entryCoefficients, const PhantomSlabs& slabs,
                         InteractionContext<RandomStream, Maths, Observer>& context, const PairProgress& progress)
{
    const Geometry& geometry = in.geometry;
    const int lastEnergyRow = in.lastEnergyRow;
    PhotonCounts counts;
    Photon photon;
    for (int angleBin = 1; angleBin <= geometry.angleBinCount; ++angleBin) {
        source.template selectAngleBin<Maths>(angleBin);
        for (int energyBin = 10; energyBin <= lastEnergyRow; ++energyBin) {
            if (progress)
                progress(angleBin, geometry.angleBinCount, energyBin, lastEnergyRow);
            const std::int64_t photons = photonsInBin(
                in.spectrum[static_cast<std::size_t>(angleBin - 1)][static_cast<std::size_t>(energyBin - 1)],
                in.historyCount);
            const CrossSections entry = entryCoefficients[static_cast<std::size_t>(energyBin)];
            for (std::int64_t n = 0; n < photons; ++n) {
                if (!source.template startPhoton<Maths>(energyBin, photon, context.rng, context.tallies))
                    continue;
                ++counts.accepted;
                transportPhoton<Layered>(photon, entry, slabs, context);
            }
            counts.started += static_cast<std::uint64_t>(photons);
        }
    }
    return counts;
}

}  // namespace detail

// Runs every photon, drawing from rng (left in the state the draws leave) and adding to
// tallies. progress may be empty.
template <class Maths = LibraryMaths, class Observer = IgnoreDeposits>
PhotonCounts simulatePhotons(const PhotonLoopInputs& in, RandomGenerator& rng, Tallies& tallies,
                             const PairProgress& progress, Observer observer = {})
{
    const Geometry& geometry = in.geometry;
    const bool shell = geometry.shellLayers > 0;
    // Tables of the run, built once; nothing is allocated per photon.
    const auto randomTables = std::make_unique<RandomTables>(Maths{});
    const auto mixture = std::make_unique<CrossSectionLookup>(*in.material, *in.muEnMaterial, Maths{});
    const auto mixtureScatter = std::make_unique<ScatterTable>(*in.material);
    std::unique_ptr<CrossSectionLookup> adipose;
    std::unique_ptr<ScatterTable> adiposeScatter;
    PhantomSlabs slabs = homogeneousPhantom(geometry.thickness, *mixture, *mixtureScatter);
    if (shell) {
        adipose = std::make_unique<CrossSectionLookup>(*in.shellMaterial, *in.muEnShell, Maths{});
        adiposeScatter = std::make_unique<ScatterTable>(*in.shellMaterial);
        slabs.count = 3;
        slabs.slab[0] = {phantomTop, geometry.mixtureTop, adipose.get(), adiposeScatter.get()};
        slabs.slab[1] = {geometry.mixtureTop, geometry.mixtureBottom, mixture.get(), mixtureScatter.get()};
        slabs.slab[2] = {geometry.mixtureBottom, geometry.thickness, adipose.get(), adiposeScatter.get()};
    }
    // The photons enter the upper slab; its material gives the surface kerma.
    const CrossSectionLookup& surface = *slabs.slab[0].crossSections;
    const auto source = std::make_unique<BeamSource>(geometry, *in.muEnAir, shell ? *in.muEnShell : *in.muEnMaterial,
                                                     *randomTables, Maths{});
    // The same words as rng, drawn from blocks; rng takes its final state at the end.
    const auto stream = std::make_unique<RandomStream>(rng);
    InteractionContext<RandomStream, Maths, Observer> context{*stream,  *randomTables, *mixtureScatter,
                                                              *mixture, tallies,       observer};

    const int lastEnergyRow = in.lastEnergyRow;
    std::vector<CrossSections> entryCoefficients(energyBins + 1);
    for (int i = 10; i <= lastEnergyRow; ++i)
        entryCoefficients[static_cast<std::size_t>(i)] = surface.template lookup<Maths>(BeamSource::binEnergy(i));

    PhotonCounts counts = shell ? detail::photonPairs<true>(in, *source, entryCoefficients, slabs, context, progress)
                                : detail::photonPairs<false>(in, *source, entryCoefficients, slabs, context, progress);
    rng = stream->state();
    return counts;
}

// The loops of the engine library: LibraryMaths, IgnoreDeposits.
PhotonCounts simulatePhotons(const PhotonLoopInputs& in, RandomGenerator& rng, Tallies& tallies,
                             const PairProgress& progress);

// A variant of the loops for a whole run (runEngine in run.hpp), e.g. a lambda that
// calls simulatePhotons<CountingMaths>.
using PhotonLoop =
    std::function<PhotonCounts(const PhotonLoopInputs&, RandomGenerator&, Tallies&, const PairProgress&)>;

}  // namespace tolvan::engine
