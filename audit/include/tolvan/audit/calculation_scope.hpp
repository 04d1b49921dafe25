#pragma once
// What the dose library computes, and why it cannot compute a given exposure: the targets
// and filters of the spectrum model, the engine's ranges, and whether it takes pulses at
// several voltages, a sweep, an angled tube and a beam matched to a measured HVL.

#include "tolvan/audit/exposure_key.hpp"
#include "tolvan/audit/row_status.hpp"

#include "tolvan/job/job_file.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tolvan::audit {

struct CalculationAbilities {
    std::vector<std::string> targets{"MOLYBDENUM", "TUNGSTEN"};
    std::vector<std::string> filters{"MOLYBDENUM", "RHODIUM", "SILVER", "ALUMINUM"};
    bool pulses = false;       // a spectrum of several pulses at different voltages
    bool sweeps = false;       // a tomosynthesis sweep of several projections
    bool angledTube = false;   // one projection with the tube off the detector's normal
    bool hvlMatching = false;  // the beam adjusted to a measured first HVL
    // The same two for a sweep or an angled tube, whose beam the breast scene computes.
    bool pulsesInScenes = false;
    bool hvlMatchingInScenes = false;
};

// The engine's ranges are tolvan-engine's job limits, which tolvan-batch dose checks too.
using EngineLimits = tolvan::job::JobLimits;

// Why `key` cannot be computed with `abilities`, in the order the statuses are decided.
std::optional<Refusal> refusalOf(const ExposureKey& key, const CalculationAbilities& abilities);

// "rhodium", "copper": a material's name as a status says it.
std::string materialWord(const std::string& material);

}  // namespace tolvan::audit
