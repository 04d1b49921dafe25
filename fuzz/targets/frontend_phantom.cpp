// Phantom.dat as the evaluation reads it.
#include "scratch_file.hpp"
#include "tolvan/exchange/phantom_file.h"
#include "tolvan/format/whole_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)fuzz::writeScratchFile(frontend::PhantomFileName, data, size);
    try {
        (void)frontend::ReadPhantomFile(fuzz::scratchFolder());
    } catch (const tolvan::format::FileError&) {
        // A clear refusal.
    }
    return 0;
}
