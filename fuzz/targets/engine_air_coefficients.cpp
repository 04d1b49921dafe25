// MUs3.dat as the engine reads it: the air energy-absorption column.
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_files.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("MUs3.dat", data, size);
    try {
        (void)tolvan::engine::readAirCoefficients(file);
    } catch (const tolvan::engine::InputError&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
