#pragma once
// A dose-factor calculator that runs no engine: the factor is a simple function of the
// key, so tests see which key each row asked for and how often anything was computed.

#include "tolvan/audit/dose_factor_calculator.hpp"
#include "tolvan/audit/engine_dose_calculator.hpp"

namespace audit::testing {

class FakeCalculator : public DoseFactorCalculator {
public:
    std::string Version() const override { return "fake 1"; }
    // The dose library's abilities unless a test gives others.
    CalculationAbilities Abilities() const override { return offered; }
    std::vector<DoseFactor> Compute(const std::vector<ExposureKey>& keys, const std::function<void(double)>&) override
    {
        std::vector<DoseFactor> factors;
        for (const auto& key : keys)
            factors.push_back({FactorFor(key), 0.001, 1e6, 0.5, "", ""});
        computed += keys.size();
        return factors;
    }
    static double FactorFor(const ExposureKey& key)
    {
        return 0.1 + 0.001 * key.ThicknessMm + 0.0001 * key.GlandularPercent + 0.01 * (key.Projections - 1) +
            0.001 * key.TubeAngleDeg + 0.1 * key.MatchHvlMm;
    }
    std::size_t computed = 0;
    CalculationAbilities offered = DoseLibraryAbilities();
};

}  // namespace audit::testing
