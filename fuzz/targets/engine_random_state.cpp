// Ransu.ini as the engine loads it; an accepted state keeps every draw inside the generator's table.
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/random_generator.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("Ransu.ini", data, size);
    try {
        tolvan::engine::RandomGenerator rng = tolvan::engine::loadRandomState(file);
        for (int n = 0; n < 200; ++n) {
            if (rng.rngOutIndex < 1 || rng.rngOutIndex > tolvan::engine::rngWords || rng.rngLagIndex < 1 ||
                rng.rngLagIndex > tolvan::engine::rngWords || rng.rngOutIndex == rng.rngLagIndex)
                std::abort();
            const std::int32_t word = rng.nextWord();
            if (word < 0 || word >= tolvan::engine::rngModulus)
                std::abort();
        }
        // What is saved is what was loaded, advanced.
        (void)tolvan::engine::formatRandomState(rng);
    } catch (const tolvan::engine::InputError&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
