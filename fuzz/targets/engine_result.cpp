// F2B.dat as the engine's own reader reads it back.
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/result_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("F2B.dat", data, size);
    try {
        (void)tolvan::engine::readResultFile(file);
    } catch (const tolvan::engine::InputError&) {
        // A clear refusal.
    }
    return 0;
}
