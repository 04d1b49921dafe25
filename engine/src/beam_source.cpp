/*
 * Tabulates where a ray meets the surface for each generator word, so that startPhoton looks
 * positions up instead of taking tangents. The constructor fills the x positions, which hold for
 * the whole run; selectAngleBin refills the y positions for each bin. It must run before
 * startPhoton: until then the y positions are 0 and startPhoton rejects every photon.
 */
#include "beam_source.hpp"

namespace tolvan::engine {

BeamSource::BeamSource(const Geometry& geometry, const AirCoefficients& muEnAir,
                       const std::array<float, energyBins>& muEnBreast, const RandomTables& randomTables)
    : geometry_(geometry),
      d_(geometry.sourceSurfaceDistance),
      distanceFloat_(geometry.sourceSurfaceDistance),
      sixtyOverD_(60.0 / static_cast<double>(geometry.sourceSurfaceDistance)),
      randomTables_(randomTables)
{
    for (int w = 0; w < rngModulus; ++w) {
        const float thetaX = f32(static_cast<double>(randomTables.value[static_cast<std::size_t>(w)]) * geometry.maxAngleX);
        posXOfWord_[static_cast<std::size_t>(w)] = f32(maths::tan(static_cast<double>(thetaX)) * d_);
    }
    // The inputs count energy bins from 0 and the members from 1, so slot 0 stays unused.
    for (int i = 1; i <= energyBins; ++i) {
        muEnAir_[static_cast<std::size_t>(i)] = muEnAir[static_cast<std::size_t>(i - 1)];
        muEnBreast_[static_cast<std::size_t>(i)] = muEnBreast[static_cast<std::size_t>(i - 1)];
    }
}

void BeamSource::selectAngleBin(int angleBin)
{
    // Overwrites the previous bin's positions, so only one angle bin is selected at a time.
    const double start = angleBinStart(angleBin);
    for (int w = 0; w < rngModulus; ++w) {
        const float thetaY =
            f32(static_cast<double>(randomTables_.value[static_cast<std::size_t>(w)]) * geometry_.angleBinWidth + start);
        posYOfWord_[static_cast<std::size_t>(w)] = f32(maths::tan(static_cast<double>(thetaY)) * d_);
    }
}

}  // namespace tolvan::engine
