#pragma once
// What happens at an interaction point: photoelectric absorption, coherent
// (Rayleigh) scattering sampled from the cumulative form-factor table, or
// incoherent (Compton) scattering by Kahn's rejection method for the
// Klein-Nishina distribution followed by a rejection with the incoherent
// scattering function; then the energy cut-off and the turn of the direction.

#include "tolvan/engine/transport/cross_sections.hpp"
#include "tolvan/engine/transport/maths.hpp"
#include "tolvan/engine/transport/photon.hpp"
#include "tolvan/engine/transport/random_tables.hpp"
#include "tolvan/engine/transport/scatter_table.hpp"
#include "tolvan/engine/transport/scoring.hpp"
#include "tolvan/engine/transport/single_precision.hpp"
#include "tolvan/engine/random_generator.hpp"

#include <bit>
#include <cstdint>

namespace tolvan::engine {

inline constexpr double electronRestEnergy = 511.0;  // keV
inline constexpr double hc = 12.4;                   // keV Angstrom
inline constexpr float incoherentTestLimit = 10.0f;  // 1/Angstrom

// Cosine and sine of a polar scattering angle, and the energy after scattering.
struct Scattering {
    float cosTheta;
    float sinTheta;
    float energy;
};

// Everything an interaction reads or writes besides the photon. Generator is
// RandomGenerator or RandomStream, which draw the same words; Maths the policy of the
// transcendental calls (maths.hpp); Observer the deposit observer (scoring.hpp).
template <class Generator, class Maths = LibraryMaths, class Observer = IgnoreDeposits>
struct InteractionContext {
    using MathsPolicy = Maths;
    Generator& rng;
    const RandomTables& randomTables;
    const ScatterTable& scatter;
    const CrossSectionLookup& crossSections;
    Tallies& tallies;
    Observer observer{};
};
// Deduces the generator from the first member (for compilers without the
// deduction of aggregates' template arguments).
template <class Generator>
InteractionContext(Generator&, const RandomTables&, const ScatterTable&, const CrossSectionLookup&, Tallies&)
    -> InteractionContext<Generator>;

// The samplers draw through numbers (the tabulated values of the words).

// Coherent scattering at energy E: the momentum transfer x from the cumulative
// form factor by inverse linear interpolation, rejected when sin(theta/2) =
// x 12.4 / E exceeds 1, then accepted with probability (1 + cos^2) / 2. E is
// unchanged.
template <class Maths = LibraryMaths, class Generator>
inline Scattering sampleCoherent(float energy, Generator& rng, const ScatterTable& table, const RandomTables& numbers)
{
    float cosTheta;
    for (;;) {
        const float t = f32(static_cast<double>(numbers.draw(rng)) * table.formFactorMax());
        const int j = table.formFactorRow(t);
        const double x0 = table.momentum(j - 1);
        const double a0 = table.formFactor(j - 1);
        const float x = f32((static_cast<double>(table.momentum(j)) - x0) * (static_cast<double>(t) - a0) /
                                (static_cast<double>(table.formFactor(j)) - a0) +
                            x0);
        const float s = f32(static_cast<double>(x) * hc / static_cast<double>(energy));
        if (s > 1.0f)
            continue;
        cosTheta = f32(1.0 - 2.0 * static_cast<double>(s) * s);
        const float u = numbers.draw(rng);
        if (2.0 * static_cast<double>(u) > 1.0 + static_cast<double>(cosTheta) * cosTheta)
            continue;
        break;
    }
    if (cosTheta > 1.0f)
        cosTheta = 1.0f;
    const float sinTheta = f32(Maths::sqrt(1.0 - static_cast<double>(cosTheta) * cosTheta));
    return {cosTheta, sinTheta, energy};
}

// The test S / S(45) < u of the incoherent sampler, without its division: the
// product u S(45) of two floats is exact in double, and the rounded quotient of
// two floats cannot fall on or across u unless the exact one does (a float s
// other than u S(45) differs from it by at least 2^-46 of it, far more than the
// quotient's rounding), so the two tests agree for every s, u >= 0 and S(45) > 0.
inline bool incoherentFunctionRejects(float s, float incoherentMax, float u)
{
    return static_cast<double>(s) < static_cast<double>(u) * incoherentMax;
}

// Incoherent scattering at energy E (keV). Kahn's method draws u1, u2, u3 per
// trial; an accepted trial whose momentum transfer is below 10 1/Angstrom draws
// one more number for the test against S(x) / S(45).
template <class Maths = LibraryMaths, class Generator>
inline Scattering sampleIncoherent(float energy, Generator& rng, const ScatterTable& table, const RandomTables& numbers)
{
    const double e = energy;
    const float kappa = f32(electronRestEnergy / e);
    const double k = kappa;
    const float b = f32((k + 2.0) / (9.0 * k + 2.0));
    const double restEnergyOverE = electronRestEnergy / e;
    float theta;
    for (;;) {
        const double u1 = numbers.draw(rng);
        const double u2 = numbers.draw(rng);
        const double u3 = numbers.draw(rng);
        float eta;
        if (u1 <= b) {
            eta = f32((2.0 / k) * u2 + 1.0);
            const double h = eta;
            if (!(4.0 * (1.0 / h - 1.0 / (h * h)) > u3))
                continue;
        } else {
            eta = f32((k + 2.0) / (2.0 * (1.0 - u2) + k));
            const double h = eta;
            const double q = k - h * k + 1.0;
            if (!(0.5 * (q * q + 1.0 / h) > u3))
                continue;
        }
        // (kappa eta) / kappa is eta exactly: the product of two floats is exact in double.
        float c = f32(1.0 - (static_cast<double>(eta) - 1.0) * restEnergyOverE);
        if (c == 0.0f) {
            theta = f32(static_cast<double>(pi) * 0.5);
        } else {
            // Rounding can put c a little outside [-1, 1]; the square root needs it inside.
            if (c > 1.0f)
                c = 1.0f;
            if (c < -1.0f)
                c = -1.0f;
            const double cd = c;
            theta = f32(Maths::atan(Maths::sqrt(1.0 - cd * cd) / cd));
            // The arc tangent gives (-pi/2, 0] for a backward cosine; exactly
            // backward (c = -1) gives -0, which must become pi as well. Adding 0
            // to a forward angle leaves it as it is, so the half turn (pi, or 0
            // for c > 0) is taken from c's sign bit rather than branched to: the
            // sign of c is as good as random.
            const std::uint64_t backward = std::bit_cast<std::uint32_t>(c) >> 31;
            const double halfTurn =
                std::bit_cast<double>(std::bit_cast<std::uint64_t>(static_cast<double>(pi)) & (0 - backward));
            theta = f32(static_cast<double>(theta) + halfTurn);
        }
        const float x = f32(Maths::sin(static_cast<double>(theta) * 0.5) * e / hc);
        if (x < incoherentTestLimit) {
            const int j = table.momentumRow(x);
            const double x0 = table.momentum(j - 1);
            const double s0 = table.incoherent(j - 1);
            const float s = f32(table.incoherentSlope(j) * (static_cast<double>(x) - x0) + s0);
            const float u = numbers.draw(rng);
            if (incoherentFunctionRejects(s, table.incoherentMax(), u))
                continue;
        }
        break;
    }
    double sinT, cosT;
    Maths::sincos(static_cast<double>(theta), sinT, cosT);
    const float scattered = f32(e / ((1.0 - cosT) * (e / electronRestEnergy) + 1.0));
    return {f32(cosT), f32(sinT), scattered};
}

// Turns the photon's direction by the polar angle (cosS, sinS) and the azimuth
// whose cosine and sine are cosPsi, sinPsi; the right-hand sides use the old
// direction.
template <class Maths = LibraryMaths>
inline void turnDirection(Photon& p, float cosS, float sinS, float cosPsi, float sinPsi)
{
    const double oldCosTheta = p.cosTheta;
    const double oldSinTheta = p.sinTheta;
    const double oldCosPhi = p.cosPhi;
    const double oldSinPhi = p.sinPhi;
    float cosTheta = f32(oldSinTheta * sinS * cosPsi + oldCosTheta * cosS);
    // Rounding can put the cosine a little outside [-1, 1]; the sine needs it inside.
    if (cosTheta > 1.0f)
        cosTheta = 1.0f;
    if (cosTheta < -1.0f)
        cosTheta = -1.0f;
    const float sinTheta = f32(Maths::sqrt(1.0 - static_cast<double>(cosTheta) * cosTheta));
    p.cosTheta = cosTheta;
    p.sinTheta = sinTheta;
    if (sinTheta == 0.0f) {
        p.sinPhi = 0.0f;
        p.cosPhi = 1.0f;
        return;
    }
    const float sinDelta = f32(static_cast<double>(sinS) * sinPsi / sinTheta);
    if (oldSinTheta == 0.0) {
        p.sinPhi = sinPsi;
        p.cosPhi = -cosPsi;
        return;
    }
    const float cosDelta = f32((static_cast<double>(cosS) - static_cast<double>(cosTheta) * oldCosTheta) /
                               (static_cast<double>(sinTheta) * oldSinTheta));
    p.sinPhi = f32(static_cast<double>(cosDelta) * oldSinPhi + oldCosPhi * sinDelta);
    p.cosPhi = f32(oldCosPhi * cosDelta - oldSinPhi * sinDelta);
}

// The interaction at the photon's position in the material of scatter, chosen by rand2 against the shares of
// the step. Returns true when the history has ended; otherwise the photon has its
// new energy and direction and is a scattered photon.
// Always inlined into the step loop: with the loop instantiated twice (with and without
// internal boundaries) the compiler would otherwise call it, which costs about 8 %.
template <class Generator, class Maths, class Observer>
[[gnu::always_inline]] inline bool interact(Photon& p, float rand2, const CrossSections& xs,
                                            const ScatterTable& scatter,
                                            InteractionContext<Generator, Maths, Observer>& ctx)
{
    if (rand2 < xs.shareP) {
        scoreDeposit(ctx.tallies, p.energy, p, ctx.observer);
        return true;
    }
    Scattering result;
    if (rand2 < xs.sharePC) {
        result = sampleCoherent<Maths>(p.energy, ctx.rng, scatter, ctx.randomTables);
    } else {
        result = sampleIncoherent<Maths>(p.energy, ctx.rng, scatter, ctx.randomTables);
        scoreDeposit(ctx.tallies, f32(static_cast<double>(p.energy) - result.energy), p, ctx.observer);
    }
    p.energy = result.energy;
    if (p.energy < energyCutoff) {
        scoreDeposit(ctx.tallies, p.energy, p, ctx.observer);
        return true;
    }
    const std::int32_t word = ctx.rng.nextWord();
    turnDirection<Maths>(p, result.cosTheta, result.sinTheta,
                         ctx.randomTables.cosAzimuth[static_cast<std::size_t>(word)],
                         ctx.randomTables.sinAzimuth[static_cast<std::size_t>(word)]);
    p.component = Component::Scattered;
    return false;
}

// The interaction in the context's material.
template <class Generator, class Maths, class Observer>
inline bool interact(Photon& p, float rand2, const CrossSections& xs,
                     InteractionContext<Generator, Maths, Observer>& ctx)
{
    return interact(p, rand2, xs, ctx.scatter, ctx);
}

}  // namespace tolvan::engine
