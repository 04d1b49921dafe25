#pragma once
// Energy deposition scoring: deposited energy by region, 1-mm layer and primary or
// scattered photon; the backscatter kerma of photons leaving through the entrance
// window. The deposit seam: every deposit is also shown to the loop's deposit
// observer, a policy; IgnoreDeposits, the engine's own, does nothing and costs nothing.

#include "tolvan/engine/tallies.hpp"
#include "tolvan/engine/transport/cross_sections.hpp"
#include "tolvan/engine/transport/photon.hpp"
#include "tolvan/engine/transport/single_precision.hpp"

#include <cmath>

namespace tolvan::engine {

// A deposit observer sees every deposit that scoreDeposit is asked to score, with the
// photon that made it (its position, component, and its energy before the interaction),
// before the region test: observer(amount, photon).
struct IgnoreDeposits {
    void operator()(float, const Photon&) const { }
};

// The region of a deposit at y (cm), 1 chest-wall side (1.5, 5.5], 2 central (5.5, 9.5],
// 3 nipple side (9.5, 13.5], as the index of Region plus one; 0 when none.
inline int regionOf(float y)
{
    // Counting the region limits below y, without a branch (the regions adjoin).
    const int above = (y > 1.5f) + (y > 5.5f) + (y > 9.5f);
    return above * (y <= 13.5f);
}

// Layer of a depth z (cm): the integer part of z x 10, plus 1.
inline int layerOf(float z)
{
    return truncateToInt(static_cast<double>(z) * 10.0) + 1;
}

// Adds amount (keV) to the cell of (x, y, z) for the photon's component.
// Deposits with |x| > 4 cm or outside the three regions are not scored. Assumes
// 0 <= z < 11.0 cm, which the start-up checks of the thickness guarantee.
inline void scoreDeposit(Tallies& tallies, float amount, float x, float y, float z, Component component)
{
    // Whether a deposit is scored is as good as random, so there is no branch: an
    // unscored deposit adds 0 (which leaves any cell as it is) to a cell of region 1.
    const int k = layerOf(z);
    const int r = regionOf(y);
    const int scored = (std::fabs(x) <= 4.0f) & (r != 0);
    float& cell = tallies.dose[k - 1][static_cast<int>(component)][r - 1 + (r == 0)];
    cell = f32(static_cast<double>(cell) + amount * static_cast<float>(scored));
}

// The deposit of the photon p at its position and with its component.
template <class Observer>
inline void scoreDeposit(Tallies& tallies, float amount, const Photon& p, Observer& observer)
{
    observer(amount, p);
    scoreDeposit(tallies, amount, p.x, p.y, p.z, p.component);
}

// A photon of energy E leaving through the entrance surface at (xc, yc) with
// direction cosine cosTheta < 0: inside the 1 cm x 1 cm window around (0, 6) it
// adds muEn(E) x E / -cosTheta, muEn of the surface material.
inline void scoreBackscatter(Tallies& tallies, const CrossSectionLookup& surfaceMaterial, float energy, float cosTheta,
                             float xc, float yc)
{
    // One test of the whole window (rarely met), not one branch per limit.
    if ((std::fabs(xc) <= 0.5f) + (yc >= 5.5f) + (yc <= 6.5f) != 3)
        return;
    const float muEn = surfaceMaterial.muEnBreast(energy);
    tallies.backscatterKerma =
        f32(static_cast<double>(muEn) * energy / -static_cast<double>(cosTheta) + tallies.backscatterKerma);
}

}  // namespace tolvan::engine
