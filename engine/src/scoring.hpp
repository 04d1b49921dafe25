#pragma once
// Energy deposition scoring: deposited energy by region, 1-mm layer and primary or
// scattered photon; the backscatter kerma of photons leaving through the entrance
// window; and the two reference kermas of the unattenuated beam.

#include "cross_sections.hpp"
#include "photon.hpp"
#include "single_precision.hpp"

#include <cmath>

namespace tolvan::engine {

inline constexpr int regions = 3;
inline constexpr int components = 2;
inline constexpr int tallyLayers = 51;  // room for a phantom of up to 5.1 cm

struct Tallies {
    // doseTally(r, c, k) is dose[k-1][c-1][r-1]: r varies fastest, then c, then k.
    float dose[tallyLayers][components][regions] = {};
    float airKerma = 0.0f;          // keV cm^2/g
    float surfaceKerma = 0.0f;      // keV cm^2/g
    float backscatterKerma = 0.0f;  // keV cm^2/g

    float& doseTally(int r, int c, int k) { return dose[k - 1][c - 1][r - 1]; }
    float doseTally(int r, int c, int k) const { return dose[k - 1][c - 1][r - 1]; }
};

// The region of a deposit at y (cm): 1 chest-wall side (1.5, 5.5], 2 central
// (5.5, 9.5], 3 nipple side (9.5, 13.5]; 0 when none.
inline int regionOf(float y)
{
    // Counting the region limits below y, without a branch (the regions adjoin).
    const int above = (y > 1.5f) + (y > 5.5f) + (y > 9.5f);
    return above * (y <= 13.5f);
}

// Layer of a depth z (cm): the integer part of z x 10, plus 1.
inline int layerOf(float z) { return truncateToInt(static_cast<double>(z) * 10.0) + 1; }

// Adds amount (keV) to the cell of (x, y, z) for the photon's component (1 or 2).
// Deposits with |x| > 4 cm or outside the three regions are not scored. Assumes
// 0 <= z < 5.1 cm, which the start-up check of the thickness guarantees.
inline void scoreDeposit(Tallies& tallies, float amount, float x, float y, float z, int component)
{
    // Whether a deposit is scored is as good as random, so there is no branch: an
    // unscored deposit adds 0 (which leaves any cell as it is) to a cell of region 1.
    const int k = layerOf(z);
    const int r = regionOf(y);
    const int scored = (std::fabs(x) <= 4.0f) & (r != 0);
    float& cell = tallies.dose[k - 1][component - 1][r - 1 + (r == 0)];
    cell = f32(static_cast<double>(cell) + amount * static_cast<float>(scored));
}

#ifdef TOLVAN_DEPOSIT_OBSERVER
// Built only into a verification variant of the engine, never into sub_Tolvan_6: sees
// every deposit that scoreDeposit is asked to score, with the photon that made it (its
// energy before the interaction) and before the region test. Defined by the program that
// builds the variant.
void observeDeposit(float amount, const Photon& photon);
#endif

// The deposit of the photon p at its position and with its component.
inline void scoreDeposit(Tallies& tallies, float amount, const Photon& p)
{
#ifdef TOLVAN_DEPOSIT_OBSERVER
    observeDeposit(amount, p);
#endif
    scoreDeposit(tallies, amount, p.x, p.y, p.z, p.component);
}

// A photon of energy E leaving through the entrance surface at (xc, yc) with
// direction cosine cosTheta < 0: inside the 1 cm x 1 cm window around (0, 6) it
// adds muEn(E) x E / -cosTheta.
inline void scoreBackscatter(Tallies& tallies, const CrossSectionLookup& lookup, float energy,
                             float cosTheta, float xc, float yc)
{
    // One test of the whole window (rarely met), not one branch per limit.
    if ((std::fabs(xc) <= 0.5f) + (yc >= 5.5f) + (yc <= 6.5f) != 3)
        return;
    const float muEn = lookup.muEnBreast(energy);
    tallies.backscatterKerma = f32(static_cast<double>(muEn) * energy / -static_cast<double>(cosTheta) +
                                   tallies.backscatterKerma);
}

}  // namespace tolvan::engine
