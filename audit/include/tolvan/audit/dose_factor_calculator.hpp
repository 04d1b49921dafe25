#pragma once
// The dose-factor calculator: the glandular-tissue AGD per incident air kerma at the
// upper surface for distinct exposures. The audit's logic only sees this interface, so it
// is tested with a stand-in; the real one runs the engine.

#include "tolvan/audit/calculation_scope.hpp"
#include "tolvan/audit/exposure_key.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::audit {

struct DoseFactor {
    double perIncidentAirKerma = 0.0;  // mGy of glandular-tissue AGD per mGy of incident air kerma
    double standardError = 0.0;        // of perIncidentAirKerma
    double histories = 0.0;            // in all
    std::optional<double> hvlMm;       // of the computed spectrum
    std::string note;                  // how it was computed, when that departs from the key
    std::string failure;               // "calculation failed: ..." when there is no factor
};

class DoseFactorCalculator {
public:
    virtual ~DoseFactorCalculator() = default;
    // Engine, data and method: a cached factor is only reused by the same version.
    virtual std::string version() const = 0;
    // What it can compute.
    virtual CalculationAbilities abilities() const = 0;
    // Why it cannot compute `key` ("thickness outside the engine's range ..."), if so.
    virtual std::optional<Refusal> refuses(const ExposureKey& key) const { return refusalOf(key, abilities()); }
    // Each key's factor, in the order given, each reaching the relative standard error
    // asked for; `onProgress` gets the fraction done.
    virtual std::vector<DoseFactor> compute(const std::vector<ExposureKey>& keys,
                                            const std::function<void(double fraction)>& onProgress) = 0;
};

}  // namespace tolvan::audit
