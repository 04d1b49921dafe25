#pragma once
// The beam source: photons of one (angle bin, energy bin) pair leave the focal
// spot at (0, 0, -D) with a lateral angle uniform in [0, maxAngleX) and an angle
// toward the nipple uniform within the 1-degree bin, and enter the surface z = 0
// where the ray meets it. It scores the free-in-air kerma at 60 cm and the primary
// tissue kerma of the entrance window.

#include "geometry.hpp"
#include "maths.hpp"
#include "photon.hpp"
#include "random_tables.hpp"
#include "scoring.hpp"
#include "single_precision.hpp"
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
inline bool inSurfaceWindow(float posX, float posY) { return (posX <= 0.5f) + (posY >= 5.5f) + (posY <= 6.5f) == 3; }

class BeamSource {
public:
    BeamSource(const Geometry& geometry, const AirCoefficients& muEnAir,
               const std::array<float, energyBins>& muEnBreast, const RandomTables& randomTables);

    // Prepares the positions of one angle bin (1-based).
    void selectAngleBin(int angleBin);

    // Starts one photon of energy bin i (1-based) in the selected angle bin. Draws
    // two numbers. Returns false for a photon that misses the field; otherwise sets
    // the photon's entry state and scores the two reference kermas.
    // Generator is RandomGenerator or RandomStream.
    template <class Generator>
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
        const float radialDistance = f32(maths::sqrt(y * y + x * x));
        const double r = radialDistance;
        const float sourceDistance = f32(maths::sqrt(d_ * d_ + r * r));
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
            tallies.airKerma = f32(static_cast<double>(muEnAir_[static_cast<std::size_t>(energyBin)]) * energy /
                                       cosTheta +
                                   tallies.airKerma);
        if (inSurfaceWindow(posX, posY))
            tallies.surfaceKerma =
                f32(static_cast<double>(muEnBreast_[static_cast<std::size_t>(energyBin)]) * energy / cosTheta +
                    tallies.surfaceKerma);
        return true;
    }

    // Entry positions of a word in the selected angle bin, for tests.
    float posXOfWord(int word) const { return posXOfWord_[static_cast<std::size_t>(word)]; }
    float posYOfWord(int word) const { return posYOfWord_[static_cast<std::size_t>(word)]; }

    // The photon energy of energy bin i: i x 0.2 keV, rounded once.
    static float binEnergy(int energyBin) { return f32(static_cast<double>(energyBin) * energyStep); }

private:
    Geometry geometry_;
    double d_;           // sourceSurfaceDistance
    float distanceFloat_;  // the same, as the float it is
    double sixtyOverD_;  // 60 / D, the quotient taken first
    const RandomTables& randomTables_;
    // Entry positions as functions of one word each: posX = tan(thetaX) D with
    // thetaX = rand1 x maxAngleX; posY = tan(thetaY) D with thetaY = rand2 x
    // angleBinWidth + angleBinStart of the selected bin.
    std::array<float, rngModulus> posXOfWord_{};
    std::array<float, rngModulus> posYOfWord_{};
    std::array<float, energyBins + 1> muEnAir_{};     // 1-based energy bins
    std::array<float, energyBins + 1> muEnBreast_{};  // 1-based, the run's glandularity
};

}  // namespace tolvan::engine
