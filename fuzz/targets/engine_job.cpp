// tolvan-engine's job file, as the program reads it.
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/generalised/job_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile(tolvan::generalised::jobFileName, data, size);
    try {
        (void)tolvan::generalised::readJobFile(file);
    } catch (const tolvan::engine::InputError&) {
        // A clear refusal.
    }
    return 0;
}
