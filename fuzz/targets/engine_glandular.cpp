// Glandular_NN.dat as the engine reads and checks it. A file that passes the
// start-up checks must give lookups that stay inside their tables and give
// finite, positive coefficients over the whole photon energy range 1..50 keV.
#include "tolvan/engine/transport/cross_sections.hpp"
#include "tolvan/engine/transport/scatter_table.hpp"
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_checks.hpp"
#include "tolvan/engine/input_files.hpp"

#include <cmath>
#include <cstdlib>

namespace {

using namespace tolvan::engine;

void requireSound(const CrossSections& xs)
{
    if (!(std::isfinite(xs.mu) && xs.mu > 0.0f))
        std::abort();
    if (!(xs.shareP >= 0.0f && xs.shareP <= 1.0f && xs.sharePC >= xs.shareP && xs.sharePC <= 1.0f))
        std::abort();
}

void driveLookups(const GlandularData& data)
{
    std::array<float, energyBins> muEnBreast{};
    muEnBreast.fill(1.0f);
    const CrossSectionLookup lookup(data, muEnBreast);
    // Every grid energy from 1 keV up, and the energies between them.
    for (int bin = 5; bin <= energyBins; ++bin) {
        const float energy = f32(static_cast<double>(bin) * energyStep);
        requireSound(lookup.lookup(energy));
        if (bin < energyBins)
            requireSound(lookup.lookup(f32((bin + 0.5) * energyStep)));
    }
    const ScatterTable scatter(data);
    for (int k = 0; k < 256; ++k) {
        const float u = static_cast<float>(k) / 256.0f;
        const int row = scatter.formFactorRow(u * scatter.formFactorMax());
        if (row < 2 || row > scatterRows)
            std::abort();
        const int mrow = scatter.momentumRow(u * scatter.momentum(scatterRows));
        if (mrow < 2 || mrow > scatterRows)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("Glandular_50.dat", data, size);
    GlandularData material;
    try {
        material = readGlandularData(file);
        checkGlandularData(material, "Glandular_50.dat");
    } catch (const InputError&) {
        return 0;  // a clear refusal
    }
    driveLookups(material);
    return 0;
}
