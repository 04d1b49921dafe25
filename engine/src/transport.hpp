#pragma once
// One photon history through the phantom box 0 < z < thickness, |x| < 7.5,
// 0 < y < 15: look up the coefficients, sample a free path, test the boundaries in
// the order entrance surface, lower surface, sides, move, and interact.

#include "cross_sections.hpp"
#include "geometry.hpp"
#include "interactions.hpp"
#include "photon.hpp"
#include "scoring.hpp"
#include "single_precision.hpp"

namespace tolvan::engine {

// Follows the photon until its history ends. xs holds the coefficients at the
// photon's entry energy (looked up once per energy bin by the caller); they are
// looked up again only when a scattering has changed the energy.
template <class Generator>
inline void transportPhoton(Photon& p, CrossSections xs, float thickness, InteractionContext<Generator>& ctx)
{
    p.component = 1;
    for (;;) {
        if (p.energy < energyCutoff) {
            scoreDeposit(ctx.tallies, p.energy, p);
            return;
        }
        // The generator can return exactly 0, which has no free path: draw the pair again.
        std::int32_t freePathWord;
        std::int32_t choiceWord;
        do {
            freePathWord = ctx.rng.nextWord();
            choiceWord = ctx.rng.nextWord();
        } while (freePathWord == 0);
        const float rand2 = RandomTables::number(choiceWord);

        const float x = p.x, y = p.y, z = p.z;
        const double cosPhi = p.cosPhi, sinPhi = p.sinPhi, sinTheta = p.sinTheta;
        const double cosTheta = p.cosTheta;
        const float s = f32(ctx.randomTables.negativeLog[static_cast<std::size_t>(freePathWord)] / xs.mu);
        const double sd = s;
        const float nx = f32(x + sd * cosPhi * sinTheta);
        const float ny = f32(y + sd * sinPhi * sinTheta);
        const float nz = f32(z + sd * cosTheta);
        // A step too small to change a coordinate ends the history unscored.
        if (nx == x || ny == y || nz == z)
            return;
        if (nz <= phantomTop) {
            const float t = f32((0.0 - z) / cosTheta);
            const double td = t;
            const float xc = f32(x + td * cosPhi * sinTheta);
            const float yc = f32(y + td * sinPhi * sinTheta);
            scoreBackscatter(ctx.tallies, ctx.crossSections, p.energy, p.cosTheta, xc, yc);
            return;
        }
        if (nz >= thickness)
            return;
        if (nx <= fieldXMin || nx >= fieldXMax || ny <= fieldYMin || ny >= fieldYMax)
            return;
        p.x = nx;
        p.y = ny;
        p.z = nz;
        const float energyBefore = p.energy;
        if (interact(p, rand2, xs, ctx))
            return;
        if (p.energy != energyBefore)
            xs = ctx.crossSections.lookup(p.energy);
    }
}

}  // namespace tolvan::engine
