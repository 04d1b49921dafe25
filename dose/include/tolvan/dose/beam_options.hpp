#pragma once
// The beam of a dose calculation beyond the spectrum window's fields: copper and tin
// filters, the pulses of an exposure and the half-value layer to match.

#include "tolvan/spectrum/beam_spectrum.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tolvan::dose {

struct BeamOptions {
    std::string copperMm = "0";  // texts checked to be numbers of at least 0, as the other filters
    std::string tinMm = "0";
    // Several pulses (voltage, current-time product); empty: one pulse at --kv.
    std::vector<tolvan::spectrum::TubePulse> pulses;
    // The unit's measured first HVL (mm Al), matched by added aluminium.
    std::optional<double> matchHvlMm;
};

}  // namespace tolvan::dose
