#pragma once
// tolvan-batch dose: one dose calculation, optionally in several batches.

#include "tolvan/dose/batch_statistics.hpp"
#include "tolvan/dose/engine_run.hpp"
#include "tolvan/dose/glandular_tissue_ratio.hpp"
#include "tolvan/dose/request.hpp"
#include "tolvan/dose/shard_result.hpp"

#include "tolvan/exchange/result_file.h"
#include "tolvan/job/job_result_file.hpp"
#include "tolvan/spectrum/beam_spectrum.hpp"
#include "tolvan/spectrum/spectrum_state.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::dose {

// What a dose calculation found: the spectrum's half-value layer and each run's result.
struct DoseReport {
    std::optional<double> halfValueLayerMm;
    // The beam adjusted to the unit's HVL (--match-hvl): the adjustment and both HVLs.
    std::optional<tolvan::spectrum::HalfValueLayerMatch> halfValueLayerMatch;
    double historiesPerBatch = 0.0;               // of each engine run, as the engine read it from HIST.dat
    std::vector<frontend::EngineResult> batches;  // each batch's, or each shard's result
    bool sharded = false;                         // Batches holds the shards of the calculation
    // Each run's tolvan-engine result, in the order of Batches; empty where sub_Tolvan_6 ran.
    std::vector<tolvan::job::JobResult> tolvanEngineResults;
    // tolvan-engine ran the classic configuration: Batches hold its figures and depth dose as
    // sub_Tolvan_6's F2B.dat holds them, and the report takes them from there.
    bool classicConfiguration = false;
    // tolvan-engine's shards merged by their raw sums (mergeTolvanEngineShards): every figure's
    // value is then the merged one, its standard error that of the shards' values.
    std::optional<tolvan::job::JobResult> mergedTolvanEngineResult;
    // Figure key -> every shard's raw sums, where the engine gives them: the figure is
    // then the ratio of the summed sums instead of the mean of the shards' ratios.
    std::map<std::string, std::vector<RatioSums>, std::less<>> sums;
    // mu_en(100 % glandular) / mu_en(mixture) over the spectrum, for the protocols' dose
    // where sub_Tolvan_6 ran (--sub-tolvan-6; tolvan-engine weights each deposit instead).
    GlandularTissueRatios glandularTissue;
};

// A calculation before its engines run: the report's spectrum figures and the inputs of
// each engine run but its generator state (Histories: each batch's or shard's share).
struct PreparedDose {
    DoseReport report;
    std::unique_ptr<tolvan::spectrum::SpectrumState> spectrum;  // Calculation points to it (sub_Tolvan_6)
    JobInputs calculation;
};

// Computes the spectrum, its half-value layer and the job of tolvan-engine, or with
// --sub-tolvan-6 sub_Tolvan_6's files and the glandular-tissue ratios.
PreparedDose prepareDose(const Installation& setup, const DoseOptions& options);

// Takes the shards' results into `report`, in the order given.
void addShardResults(DoseReport& report, const std::vector<ShardResult>& shards);

// Runs the calculation; prints the progress line on standard error.
DoseReport runDose(const Installation& setup, const DoseOptions& options);

// Runs the calculation the options describe, in the phantom (runDose) or in a breast scene
// (runSceneDose), and gives its report as text or, with options.Json, as JSON: what
// tolvan-batch dose prints, and what the Python module reads.
std::string runDoseCalculation(const Installation& setup, const DoseOptions& options);

// The report for the user, or as one JSON object.
std::string doseReportText(const DoseOptions& options, const DoseReport& report);

// What a simulated air kerma of two or more runs is: the kerma of one run's photons, so
// its mean grows with the histories per run. " per shard of 1.667E+06 histories (the mean
// of the 60 shards)", or "" for one run.
std::string perRunText(const DoseReport& report);
std::string doseReportJson(const DoseOptions& options, const DoseReport& report);

}  // namespace tolvan::dose
