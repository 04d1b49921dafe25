// Mo-STP.dat as the spectrum generator reads it, from memory. Accepted rows meet
// what the stopping-power lookup relies on.
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tolvan::spectrum::StoppingPowerRows rows;
    try {
        rows = tolvan::spectrum::ReadStoppingPowerTable(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tolvan::spectrum::SpectrumError&) {
        return 0;  // a clear refusal
    }
    if (!(rows.front().energy <= 1.0 && rows.back().energy >= 50.0))
        std::abort();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!(rows[k].stoppingPower > 0.0) || (k > 0 && !(rows[k].energy > rows[k - 1].energy)))
            std::abort();
    }
    return 0;
}
