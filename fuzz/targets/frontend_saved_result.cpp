// A ".tv6" result file as the front-end reads it back.
#include "scratch_file.hpp"
#include "tolvan/exchange/saved_result_file.h"
#include "tolvan/format/whole_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("result.tv6", data, size);
    try {
        (void)frontend::ReadSavedResultFile(file);
    } catch (const tolvan::format::FileError&) {
        // A clear refusal.
    }
    return 0;
}
