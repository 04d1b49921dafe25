#include "post_processing.hpp"

#include "single_precision.hpp"
#include "tolvan/engine/errors.hpp"

#include <algorithm>
#include <cmath>

namespace tolvan::engine {

namespace {

constexpr const char* moreHistories = "; raise the history count in HIST.dat";

float toMilliGrayPerArea(float kerma)
{
    return f32(static_cast<double>(kerma) / 0.5 * keVPerGramToMilliGray);
}

}  // namespace

ResultFile postProcess(Tallies& t, float density, float thickness, int layerCount)
{
    t.airKerma = toMilliGrayPerArea(t.airKerma);
    t.surfaceKerma = toMilliGrayPerArea(t.surfaceKerma);
    t.backscatterKerma = toMilliGrayPerArea(t.backscatterKerma);

    const double cellMass = static_cast<double>(density) * 1.6;
    for (int r = 1; r <= regions; ++r)
        for (int c = 1; c <= components; ++c)
            for (int k = 1; k <= layerCount; ++k) {
                float& cell = t.doseTally(r, c, k);
                cell = f32(static_cast<double>(cell) / cellMass);
                cell = f32(static_cast<double>(cell) * keVPerGramToMilliGray);
            }

    const float centralSurfaceDose = f32(static_cast<double>(t.doseTally(2, 1, 1)) + t.doseTally(2, 2, 1));
    if (!(centralSurfaceDose > 0.0f))
        throw ResultError(std::string("F2B.dat not written: no energy was deposited in layer 1 of the central "
                                      "region, so the entrance-surface scaling is undefined") + moreHistories);
    const float kermaScale =
        f32((static_cast<double>(t.backscatterKerma) + t.surfaceKerma) / centralSurfaceDose);
    if (!(t.airKerma > 0.0f))
        throw ResultError(std::string("F2B.dat not written: no photon crossed the air-kerma reference window "
                                      "60 cm from the focal spot, so there is no dose per unit air kerma") +
                          moreHistories);

    for (int r = 1; r <= regions; ++r)
        for (int c = 1; c <= components; ++c)
            for (int k = 1; k <= layerCount; ++k) {
                float& cell = t.doseTally(r, c, k);
                cell = f32(static_cast<double>(cell) * kermaScale / t.airKerma);
            }

    ResultFile result;
    result.airKerma = t.airKerma;
    float maxSurface = 0.0f, maxGlandular = 0.0f;
    for (int r = 1; r <= regions; ++r) {
        const float surface = f32(static_cast<double>(t.doseTally(r, 1, 1)) + t.doseTally(r, 2, 1));
        const float glandular = f32(static_cast<double>(t.doseTally(r, 1, 5)) + t.doseTally(r, 2, 5));
        maxSurface = r == 1 ? surface : std::max(maxSurface, surface);
        maxGlandular = r == 1 ? glandular : std::max(maxGlandular, glandular);
    }
    result.maxSurfaceDose = maxSurface;
    result.maxGlandularDose = maxGlandular;

    // The four layers next to each surface are left out of the mean.
    float sum = 0.0f;
    for (int r = 1; r <= regions; ++r)
        for (int c = 1; c <= components; ++c)
            for (int k = 5; k <= layerCount - 4; ++k)
                sum = f32(static_cast<double>(sum) + t.doseTally(r, c, k));
    result.meanGlandularDose = f32(static_cast<double>(sum) / ((static_cast<double>(thickness) - 0.8) * 30.0));

    if (!(maxSurface > 0.0f))
        throw ResultError(std::string("F2B.dat not written: the maximum surface dose is zero (no primary or "
                                      "backscatter kerma reached the entrance-surface window)") +
                          moreHistories);
    for (int r = 1; r <= regions; ++r)
        for (int c = 1; c <= components; ++c)
            for (int k = 1; k <= layerCount; ++k) {
                float& cell = t.doseTally(r, c, k);
                cell = f32(static_cast<double>(cell) / maxSurface);
            }

    bool finite = std::isfinite(result.airKerma) && std::isfinite(result.maxSurfaceDose) &&
                  std::isfinite(result.maxGlandularDose) && std::isfinite(result.meanGlandularDose);
    for (int k = 1; k <= resultLayers; ++k)
        for (int r = 1; r <= regions; ++r)
            for (int c = 1; c <= components; ++c) {
                const float value = t.doseTally(r, c, k);
                finite = finite && std::isfinite(value);
                result.depthDose[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(r - 1)]
                                [static_cast<std::size_t>(c - 1)] = value;
            }
    if (!finite)
        throw ResultError(std::string("F2B.dat not written: a result is not a finite number (too few photons "
                                      "reached a reference window)") + moreHistories);
    return result;
}

}  // namespace tolvan::engine
