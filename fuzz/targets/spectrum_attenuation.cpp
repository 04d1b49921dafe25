// MUs3.dat as the spectrum generator reads it, from memory.
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        (void)tolvan::spectrum::ReadAttenuationTables(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tolvan::spectrum::SpectrumError&) {
        // A clear refusal.
    }
    return 0;
}
