// B_SPCTL.dat as the engine reads it; an accepted spectrum has a last energy row in 1..250.
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_files.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("B_SPCTL.dat", data, size);
    try {
        const tolvan::engine::Spectrum spectrum = tolvan::engine::readSpectrum(file);
        if (spectrum.lastEnergyRow < 1 || spectrum.lastEnergyRow > tolvan::engine::energyBins)
            std::abort();
    } catch (const tolvan::engine::InputError&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
