#pragma once
// tolvan-batch dose: one dose calculation, optionally in several batches.

#include "batch_statistics.h"
#include "command_line.h"
#include "glandular_tissue_ratio.h"

#include "tolvan/exchange/result_file.h"
#include "tolvan/generalised/job_result_file.hpp"

#include <optional>
#include <string>
#include <vector>

namespace batch {

// What a dose calculation found: the spectrum's half-value layer and each batch's result.
struct DoseReport {
    std::optional<double> HalfValueLayerMm;
    double HistoriesPerBatch = 0.0;  // as the engine read it from HIST.dat
    std::vector<frontend::EngineResult> Batches;
    // Each batch's tolvan-engine result, in the order of Batches; empty where sub_Tolvan_6 ran.
    std::vector<tolvan::generalised::JobResult> General;
    // mu_en(100 % glandular) / mu_en(mixture) over the spectrum, for the protocols' dose
    // where sub_Tolvan_6 ran (tolvan-engine weights each deposit instead).
    GlandularTissueRatios GlandularTissue;
};

// Runs the calculation; prints the progress line on standard error.
DoseReport RunDose(const Installation& setup, const DoseOptions& options);

// The report for the user, or as one JSON object.
std::string DoseReportText(const DoseOptions& options, const DoseReport& report);
std::string DoseReportJson(const DoseOptions& options, const DoseReport& report);

}  // namespace batch
