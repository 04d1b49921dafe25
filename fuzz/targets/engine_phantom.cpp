// Phantom.dat as the engine reads it; accepted settings lie in the ranges the run's tables hold.
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_files.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("Phantom.dat", data, size);
    try {
        const tolvan::engine::PhantomSettings s = tolvan::engine::readPhantomSettings(file);
        if (s.glandIndex < 1 || s.glandIndex > tolvan::engine::glandularities)
            std::abort();
        if (!(s.thickness > 0.8f && s.thickness <= 5.1f))
            std::abort();
    } catch (const tolvan::engine::InputError&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
