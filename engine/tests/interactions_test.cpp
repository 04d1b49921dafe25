#include "fixture_files.hpp"
#include "tolvan/engine/transport/interactions.hpp"
#include "scripted_generator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tolvan::engine {
namespace {

struct Materials {
    GlandularData data;
    std::unique_ptr<ScatterTable> scatter;
    std::unique_ptr<CrossSectionLookup> lookup;
    std::unique_ptr<RandomTables> randomTables = std::make_unique<RandomTables>();

    explicit Materials(bool flatIncoherentFunction = false)
    {
        testing::FixtureDirectory dir;
        data = readGlandularData(dir.file("Glandular_50.dat"));
        if (flatIncoherentFunction)
            for (auto& row : data.scatterTable)
                row.incoherentFunction = 1.0f;
        data.incoherentFunctionMax = data.scatterTable[44].incoherentFunction;
        std::array<float, energyBins> mu{};
        mu.fill(1.0f);
        scatter = std::make_unique<ScatterTable>(data);
        lookup = std::make_unique<CrossSectionLookup>(data, mu);
    }
};

Photon photonAt(float energy)
{
    Photon p;
    p.energy = energy;
    p.x = 1.0f;
    p.y = 7.0f;
    p.z = 1.0f;
    p.cosTheta = 0.8f;
    p.sinTheta = 0.6f;
    p.cosPhi = 0.6f;
    p.sinPhi = 0.8f;
    return p;
}

// The interaction chosen when rand2 equals a share exactly.
TEST(InteractionChoice, ExactSharesSelectTheNextInteraction)
{
    Materials m;
    const CrossSections xs{0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 1.0f};
    auto tallies = std::make_unique<Tallies>();
    // Below shareP: photoelectric, no draw, the whole energy deposited.
    {
        RandomGenerator rng = testing::scriptedGenerator({});
        InteractionContext ctx{rng, *m.randomTables, *m.scatter, *m.lookup, *tallies};
        Photon p = photonAt(20.0f);
        EXPECT_TRUE(interact(p, std::nextafter(0.25f, 0.0f), xs, ctx));
        EXPECT_EQ(rng.drawCount, 0u);
        EXPECT_EQ(tallies->cell(Region::Central, Component::Primary, 11), 20.0f);
    }
    // Equal to shareP: coherent; energy unchanged, nothing deposited.
    for (float rand2 : {0.25f, std::nextafter(0.5f, 0.0f)}) {
        RandomGenerator rng = testing::scriptedGenerator({1000, 100, 500, 200, 300, 400, 600, 700, 800, 900});
        auto fresh = std::make_unique<Tallies>();
        InteractionContext ctx{rng, *m.randomTables, *m.scatter, *m.lookup, *fresh};
        Photon p = photonAt(20.0f);
        EXPECT_FALSE(interact(p, rand2, xs, ctx));
        EXPECT_EQ(p.energy, 20.0f);
        EXPECT_EQ(p.component, Component::Scattered);
        EXPECT_EQ(fresh->cell(Region::Central, Component::Primary, 11), 0.0f);
    }
    // Equal to sharePC: incoherent; energy lost and deposited.
    {
        RandomGenerator rng = testing::scriptedGenerator({100, 8000, 100, 100, 5000});
        auto fresh = std::make_unique<Tallies>();
        InteractionContext ctx{rng, *m.randomTables, *m.scatter, *m.lookup, *fresh};
        Photon p = photonAt(20.0f);
        EXPECT_FALSE(interact(p, 0.5f, xs, ctx));
        EXPECT_LT(p.energy, 20.0f);
        EXPECT_EQ(fresh->cell(Region::Central, Component::Primary, 11), f32(20.0 - p.energy));
    }
}

TEST(CoherentScattering, NeverChangesTheEnergy)
{
    Materials m;
    testing::FixtureDirectory dir;
    RandomGenerator rng = loadRandomState(dir.file("Ransu.ini"));
    for (float e : {2.0f, 10.0f, 17.4f, 30.0f, 50.0f})
        for (int n = 0; n < 2000; ++n) {
            const Scattering s = sampleCoherent(e, rng, *m.scatter, *m.randomTables);
            ASSERT_EQ(s.energy, e);
            ASSERT_LE(s.cosTheta, 1.0f);
            ASSERT_GE(s.cosTheta, -1.0f);
            ASSERT_GE(s.sinTheta, 0.0f);
        }
}

// Klein-Nishina cross section per unit cosine, times S = 1, at energy e (keV).
double kleinNishina(double e, double c)
{
    const double ratio = 1.0 / (1.0 + e / 511.0 * (1.0 - c));  // E'/E
    return ratio * ratio * (ratio + 1.0 / ratio - (1.0 - c * c));
}

TEST(IncoherentScattering, ReproducesKleinNishinaWithFlatIncoherentFunction)
{
    Materials m(true);
    testing::FixtureDirectory dir;
    RandomGenerator rng = loadRandomState(dir.file("Ransu.ini"));
    constexpr int bins = 20;
    constexpr int samples = 200000;
    for (float e : {20.0f, 50.0f}) {
        std::array<double, bins> observed{};
        for (int n = 0; n < samples; ++n) {
            const Scattering s = sampleIncoherent(e, rng, *m.scatter, *m.randomTables);
            // Energy and angle belong together: E' = E / (1 + E/511 (1 - cos)).
            ASSERT_NEAR(s.energy, e / (1.0 + e / 511.0 * (1.0 - s.cosTheta)), 2e-5 * e);
            const int b = std::min(bins - 1, static_cast<int>((s.cosTheta + 1.0f) * 0.5f * bins));
            observed[static_cast<std::size_t>(b)] += 1.0;
        }
        // Expected counts by Simpson integration over each cosine bin.
        std::array<double, bins> expected{};
        double total = 0.0;
        for (int b = 0; b < bins; ++b) {
            const double lo = -1.0 + 2.0 * b / bins, hi = lo + 2.0 / bins;
            expected[static_cast<std::size_t>(b)] =
                (hi - lo) / 6.0 * (kleinNishina(e, lo) + 4.0 * kleinNishina(e, 0.5 * (lo + hi)) + kleinNishina(e, hi));
            total += expected[static_cast<std::size_t>(b)];
        }
        double chi2 = 0.0;
        for (int b = 0; b < bins; ++b) {
            const double ex = expected[static_cast<std::size_t>(b)] / total * samples;
            chi2 += (observed[static_cast<std::size_t>(b)] - ex) * (observed[static_cast<std::size_t>(b)] - ex) / ex;
        }
        // 19 degrees of freedom: chi2 above 60 has a probability below 1e-6.
        EXPECT_LT(chi2, 60.0) << "at " << e << " keV";
    }
}

// Coherent scattering: x follows the piecewise-linear cumulative form factor (a
// uniform density on each table segment), limited to x <= E / 12.4, accepted with
// (1 + cos^2) / 2; cos = 1 - 2 (12.4 x / E)^2. Expected counts per cosine bin by
// integrating that density over x.
TEST(CoherentScattering, ReproducesTheFormFactorAndThomsonDistribution)
{
    Materials m;
    testing::FixtureDirectory dir;
    RandomGenerator rng = loadRandomState(dir.file("Ransu.ini"));
    constexpr int bins = 20;
    constexpr int samples = 200000;
    const float e = 20.0f;
    const double xMax = e / 12.4;
    std::array<double, bins> observed{}, expected{};
    for (int n = 0; n < samples; ++n) {
        const Scattering s = sampleCoherent(e, rng, *m.scatter, *m.randomTables);
        const int b = std::min(bins - 1, static_cast<int>((s.cosTheta + 1.0f) * 0.5f * bins));
        observed[static_cast<std::size_t>(b)] += 1.0;
    }
    double total = 0.0;
    for (int j = 2; j <= 45; ++j) {
        const double x0 = m.scatter->momentum(j - 1), x1 = m.scatter->momentum(j);
        const double density = (m.scatter->formFactor(j) - m.scatter->formFactor(j - 1)) / (x1 - x0);
        constexpr int steps = 2000;
        for (int i = 0; i < steps; ++i) {
            const double x = x0 + (i + 0.5) * (x1 - x0) / steps;
            if (x > xMax)
                break;
            const double sine = x * 12.4 / e;
            const double c = 1.0 - 2.0 * sine * sine;
            const double weight = density * (x1 - x0) / steps * (1.0 + c * c) / 2.0;
            const int b = std::min(bins - 1, static_cast<int>((c + 1.0) * 0.5 * bins));
            expected[static_cast<std::size_t>(b)] += weight;
            total += weight;
        }
    }
    double chi2 = 0.0;
    int used = 0;
    for (int b = 0; b < bins; ++b) {
        const double ex = expected[static_cast<std::size_t>(b)] / total * samples;
        if (ex < 20.0)
            continue;
        chi2 += (observed[static_cast<std::size_t>(b)] - ex) * (observed[static_cast<std::size_t>(b)] - ex) / ex;
        ++used;
    }
    ASSERT_GE(used, 10);
    RecordProperty("chi2", std::to_string(chi2) + " over " + std::to_string(used) + " bins");
    // At most 19 degrees of freedom: chi2 above 60 has a probability below 1e-6.
    EXPECT_LT(chi2, 60.0);
}

TEST(IncoherentScattering, TheIncoherentFunctionSuppressesForwardScattering)
{
    Materials flat(true), shaped(false);
    testing::FixtureDirectory dir;
    RandomGenerator rng = loadRandomState(dir.file("Ransu.ini"));
    int forwardFlat = 0, forwardShaped = 0;
    for (int n = 0; n < 50000; ++n) {
        forwardFlat += sampleIncoherent(20.0f, rng, *flat.scatter, *flat.randomTables).cosTheta > 0.8f;
        forwardShaped += sampleIncoherent(20.0f, rng, *shaped.scatter, *shaped.randomTables).cosTheta > 0.8f;
    }
    EXPECT_LT(forwardShaped, forwardFlat * 0.8);
}

TEST(DirectionChange, PolarAxisAndForwardCases)
{
    // From along the z axis (old sinTheta 0): the azimuth comes from psi alone.
    Photon p = photonAt(20.0f);
    p.cosTheta = 1.0f;
    p.sinTheta = 0.0f;
    turnDirection(p, 0.6f, 0.8f, 0.28f, 0.96f);
    EXPECT_EQ(p.cosTheta, 0.6f);
    EXPECT_EQ(p.sinPhi, 0.96f);
    EXPECT_EQ(p.cosPhi, -0.28f);
    // A new direction along the axis: sinTheta 0, cosPhi 1, sinPhi 0.
    Photon q = photonAt(20.0f);
    q.cosTheta = 1.0f;
    q.sinTheta = 0.0f;
    turnDirection(q, 1.0f, 0.0f, 0.28f, 0.96f);
    EXPECT_EQ(q.sinTheta, 0.0f);
    EXPECT_EQ(q.cosPhi, 1.0f);
    EXPECT_EQ(q.sinPhi, 0.0f);
    // A general turn keeps a unit direction.
    Photon r = photonAt(20.0f);
    turnDirection(r, 0.3f, std::sqrt(1.0f - 0.09f), 0.6f, 0.8f);
    EXPECT_NEAR(r.cosPhi * r.cosPhi + r.sinPhi * r.sinPhi, 1.0, 1e-5);
    EXPECT_NEAR(r.cosTheta * r.cosTheta + r.sinTheta * r.sinTheta, 1.0, 1e-6);
}

TEST(IncoherentScattering, BelowTheCutoffTheCellGainsTheWholeEnergy)
{
    Materials m;
    const CrossSections xs{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};  // always incoherent
    // At 1.0 keV any energy loss ends below the cut-off.
    RandomGenerator rng = testing::scriptedGenerator({100, 8000, 100, 100});
    auto tallies = std::make_unique<Tallies>();
    InteractionContext ctx{rng, *m.randomTables, *m.scatter, *m.lookup, *tallies};
    Photon p = photonAt(1.0f);
    EXPECT_TRUE(interact(p, 0.5f, xs, ctx));
    EXPECT_EQ(tallies->cell(Region::Central, Component::Primary, 11), 1.0f);
}

TEST(Trigonometry, SincosEqualsSinAndCos)
{
    // The incoherent sampler takes both from one call.
    for (float t = 0.0f; t <= 3.141592f; t = std::nextafter(t + 1e-4f, 4.0f)) {
        double s, c;
        ::sincos(static_cast<double>(t), &s, &c);
        ASSERT_EQ(s, std::sin(static_cast<double>(t)));
        ASSERT_EQ(c, std::cos(static_cast<double>(t)));
    }
}

}  // namespace
}  // namespace tolvan::engine

namespace tolvan::engine {
namespace {

// The incoherent-function test without its division against the quotient it
// stands for, for every number the generator gives and the floats around u S(45),
// where a rounding difference would show.
TEST(IncoherentScattering, FunctionTestByProductEqualsTheQuotient)
{
    for (const float incoherentMax : {1.0f, 3.0f, 2.9427f, 0.37f, 7.21e-3f, 81.5f}) {
        for (std::int32_t w = 0; w < rngModulus; ++w) {
            const float u = RandomGenerator::valueOf(w);
            const float near = static_cast<float>(static_cast<double>(u) * incoherentMax);
            for (const float s : {near, std::nextafter(near, 0.0f), std::nextafter(near, 100.0f),
                                  std::nextafter(std::nextafter(near, 0.0f), 0.0f), 0.0f, incoherentMax}) {
                ASSERT_EQ(incoherentFunctionRejects(s, incoherentMax, u), static_cast<double>(s) / incoherentMax < u)
                    << "s " << s << " S(45) " << incoherentMax << " u " << u;
            }
        }
    }
}

}  // namespace
}  // namespace tolvan::engine
