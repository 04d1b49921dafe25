#pragma once
// A dose-factor calculator that runs no engine: the factor is a simple function of the
// key, so tests see which key each row asked for and how often anything was computed.

#include "tolvan/audit/dose_factor_calculator.hpp"
#include "tolvan/audit/engine_dose_calculator.hpp"

namespace tolvan::audit::testing {

class FakeCalculator : public DoseFactorCalculator {
public:
    std::string version() const override { return "fake 1"; }
    // The dose library's abilities unless a test gives others.
    CalculationAbilities abilities() const override { return offered; }
    std::vector<DoseFactor> compute(const std::vector<ExposureKey>& keys, const std::function<void(double)>&) override
    {
        std::vector<DoseFactor> factors;
        for (const auto& key : keys)
            factors.push_back({factorFor(key), 0.001, 1e6, 0.5, "", ""});
        computed += keys.size();
        return factors;
    }
    static double factorFor(const ExposureKey& key)
    {
        return 0.1 + 0.001 * key.thicknessMm + 0.0001 * key.glandularPercent + 0.01 * (key.projections - 1) +
            0.001 * key.tubeAngleDeg + 0.1 * key.matchHvlMm;
    }
    std::size_t computed = 0;
    CalculationAbilities offered = doseLibraryAbilities();
};

}  // namespace tolvan::audit::testing
