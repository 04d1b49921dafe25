#pragma once
// The beam source: photons of one (angle bin, energy bin) pair leave the focal
// spot at (0, 0, -D) with a lateral angle uniform in [0, maxAngleX) and an angle
// toward the nipple uniform within the 1-degree bin, and enter the surface z = 0
// where the ray meets it. It scores the free-in-air kerma at 60 cm and the primary
// tissue kerma and the free-in-air kerma of the entrance window.

#include "tolvan/engine/geometry.hpp"
#include "tolvan/engine/transport/maths.hpp"
#include "tolvan/engine/transport/photon.hpp"
#include "tolvan/engine/transport/random_tables.hpp"
#include "tolvan/engine/transport/scoring.hpp"
#include "tolvan/engine/transport/single_precision.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/random_generator.hpp"

#include <array>

namespace tolvan::engine {

// The air-kerma reference window on the plane 60 cm from the focal spot and the
// surface window on z = 0: the half x >= 0 of the 1 cm square around y = 6 cm
// (the beam fills only x > 0), limits inclusive. Each counts the limits met and
// is one test of all three (rarely passed), not one branch per limit.
inline bool inAirKermaWindow(float posX60, float posY60)
{
    return (posX60 <= 0.5f) + (posY60 >= 5.5f) + (posY60 <= 6.5f) == 3;
}
inline bool inSurfaceWindow(float posX, float posY)
{
    return (posX <= 0.5f) + (posY >= 5.5f) + (posY <= 6.5f) == 3;
}

class BeamSource {
public:
    // muEnSurface: the mass energy-absorption coefficients of the material at the upper
    // surface. The tangents of the entry positions are taken with Maths (maths.hpp).
    template <class Maths = LibraryMaths>
    BeamSource(const Geometry& geometry, const AirCoefficients& muEnAir,
               const std::array<float, energyBins>& muEnSurface, const RandomTables& randomTables, Maths = {});

    // Prepares the positions of one angle bin (1-based).
    template <class Maths = LibraryMaths>
    void selectAngleBin(int angleBin);

    // Starts one photon of energy bin i (1-based) in the selected angle bin. Draws
    // two numbers. Returns false for a photon that misses the field; otherwise sets
    // the photon's entry state and scores the two reference kermas.
    // Generator is RandomGenerator or RandomStream.
    template <class Maths = LibraryMaths, class Generator>
    bool startPhoton(int energyBin, Photon& p, Generator& rng, Tallies& tallies) const
    {
        const float energy = binEnergy(energyBin);
        const std::int32_t lateralWord = rng.nextWord();
        const std::int32_t nippleWord = rng.nextWord();
        const float posX = posXOfWord_[static_cast<std::size_t>(lateralWord)];
        const float posY = posYOfWord_[static_cast<std::size_t>(nippleWord)];
        if (!(fieldXMax > posX && posX > 0.0f && fieldYMax > posY && posY > 0.0f))
            return false;
        const double x = posX, y = posY;
        const float radialDistance = f32(Maths::sqrt(y * y + x * x));
        const double r = radialDistance;
        const float sourceDistance = f32(Maths::sqrt(d_ * d_ + r * r));
        const double sd = sourceDistance;
        p.energy = energy;
        p.x = posX;
        p.y = posY;
        p.z = 0.0f;
        // D is a float: a quotient of two floats rounded to float is the float
        // division, which the compiler can then use.
        p.cosTheta = f32(static_cast<double>(distanceFloat_) / sd);
        p.sinTheta = f32(r / sd);
        p.cosPhi = f32(x / r);
        p.sinPhi = f32(y / r);
        const float posX60 = f32(sixtyOverD_ * x);
        const float posY60 = f32(sixtyOverD_ * y);
        const double cosTheta = p.cosTheta;
        if (inAirKermaWindow(posX60, posY60))
            tallies.airKerma =
                f32(static_cast<double>(muEnAir_[static_cast<std::size_t>(energyBin)]) * energy / cosTheta +
                    tallies.airKerma);
        if (inSurfaceWindow(posX, posY)) {
            tallies.surfaceKerma =
                f32(static_cast<double>(muEnBreast_[static_cast<std::size_t>(energyBin)]) * energy / cosTheta +
                    tallies.surfaceKerma);
            tallies.incidentAirKerma =
                f32(static_cast<double>(muEnAir_[static_cast<std::size_t>(energyBin)]) * energy / cosTheta +
                    tallies.incidentAirKerma);
        }
        return true;
    }

    // Entry positions of a word in the selected angle bin, for tests.
    float posXOfWord(int word) const { return posXOfWord_[static_cast<std::size_t>(word)]; }
    float posYOfWord(int word) const { return posYOfWord_[static_cast<std::size_t>(word)]; }

    // The photon energy of energy bin i: i x 0.2 keV, rounded once.
    static float binEnergy(int energyBin) { return f32(static_cast<double>(energyBin) * energyStep); }

private:
    Geometry geometry_;
    double d_;             // sourceSurfaceDistance
    float distanceFloat_;  // the same, as the float it is
    double sixtyOverD_;    // 60 / D, the quotient taken first
    const RandomTables& randomTables_;
    // Entry positions as functions of one word each: posX = tan(thetaX) D with
    // thetaX = rand1 x maxAngleX; posY = tan(thetaY) D with thetaY = rand2 x
    // angleBinWidth + angleBinStart of the selected bin.
    std::array<float, rngModulus> posXOfWord_{};
    std::array<float, rngModulus> posYOfWord_{};
    std::array<float, energyBins + 1> muEnAir_{};     // 1-based energy bins
    std::array<float, energyBins + 1> muEnBreast_{};  // 1-based, the run's glandularity
};

template <class Maths>
BeamSource::BeamSource(const Geometry& geometry, const AirCoefficients& muEnAir,
                       const std::array<float, energyBins>& muEnSurface, const RandomTables& randomTables, Maths)
    : geometry_(geometry),
      d_(geometry.sourceSurfaceDistance),
      distanceFloat_(geometry.sourceSurfaceDistance),
      sixtyOverD_(60.0 / static_cast<double>(geometry.sourceSurfaceDistance)),
      randomTables_(randomTables)
{
    for (int w = 0; w < rngModulus; ++w) {
        const float thetaX =
            f32(static_cast<double>(randomTables.value[static_cast<std::size_t>(w)]) * geometry.maxAngleX);
        posXOfWord_[static_cast<std::size_t>(w)] = f32(Maths::tan(static_cast<double>(thetaX)) * d_);
    }
    for (int i = 1; i <= energyBins; ++i) {
        muEnAir_[static_cast<std::size_t>(i)] = muEnAir[static_cast<std::size_t>(i - 1)];
        muEnBreast_[static_cast<std::size_t>(i)] = muEnSurface[static_cast<std::size_t>(i - 1)];
    }
}

template <class Maths>
void BeamSource::selectAngleBin(int angleBin)
{
    const double start = angleBinStart(angleBin);
    for (int w = 0; w < rngModulus; ++w) {
        const float thetaY = f32(
            static_cast<double>(randomTables_.value[static_cast<std::size_t>(w)]) * geometry_.angleBinWidth + start);
        posYOfWord_[static_cast<std::size_t>(w)] = f32(Maths::tan(static_cast<double>(thetaY)) * d_);
    }
}

}  // namespace tolvan::engine
