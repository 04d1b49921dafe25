#pragma once
// The dose-factor calculator on the engine as it stands today: sub_Tolvan_6 through
// tolvan-batch's job runner, in the seed's geometry (focal spot 65 cm above the
// detector, breast on the detector, no adipose shell), thickness 10-50 mm, glandularity
// 10-100 % (between the 10 % steps interpolated from the two neighbouring runs). Its rows
// say so in their note. The factor per 1 mGy at 60 cm becomes one per incident air kerma
// by the inverse square to the upper surface, ((650 mm - T) / 600 mm)^2.

#include "dose_factor_calculator.h"

#include "command_line.h"

namespace audit {

struct EngineRunOptions {
    double HistoriesPerBatch = 2e5;   // first round
    int Batches = 10;                 // independent seeded runs per point, for the standard error
    double TargetRelativeError = 0.01;
    int MaxRounds = 4;                // further rounds add batches until the target is met
    int Jobs = 1;                     // engines at once
};

class SeedEngineCalculator : public DoseFactorCalculator {
public:
    SeedEngineCalculator(batch::Installation setup, EngineRunOptions options);
    std::string Version() const override { return version_; }
    std::optional<std::string> Refusal(const ExposureKey& key) const override;
    std::vector<DoseFactor> Compute(const std::vector<ExposureKey>& keys,
                                    const std::function<void(double)>& onProgress) override;

private:
    batch::Installation setup_;
    EngineRunOptions options_;
    std::string version_;
};

}  // namespace audit
