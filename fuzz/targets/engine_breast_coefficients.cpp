// Breast_Muen.dat as the engine reads it: ten tissue columns.
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_files.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("Breast_Muen.dat", data, size);
    try {
        (void)tolvan::engine::readBreastCoefficients(file);
    } catch (const tolvan::engine::InputError&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
