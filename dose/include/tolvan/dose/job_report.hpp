#pragma once
// The parts of the dose report that tolvan-engine's results add: the geometry used, the
// doses per 1 mGy of incident air kerma, the glandular-tissue doses weighted per deposit
// and the depth dose of any layer count.

#include "tolvan/dose/batch_statistics.hpp"
#include "tolvan/dose/dose_command.hpp"
#include "tolvan/json/json.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace tolvan::dose {

// Merges tolvan-engine's shards in `report` by their raw sums into mergedTolvanEngineResult (two or
// more shards, each with its tolvan-engine result), reading the job's data files from
// dataDirectory. Throws tolvan::engine::InputError or ResultError as mergeJobResults.
void mergeTolvanEngineShards(DoseReport& report, const std::filesystem::path& dataDirectory,
                             const tolvan::job::Job& job);

// A figure of tolvan-engine's result over the runs: the mean and the standard error of the
// runs' values.
MeanAndError runsMean(const DoseReport& report, const std::function<double(const tolvan::job::JobResult&)>& of);

// A dose of tolvan-engine's result over the runs: the merged shards' value where there is
// one, else the mean, and the standard error of the runs' values.
MeanAndError tolvanEngineFigure(const DoseReport& report,
                                const std::function<double(const tolvan::job::JobResult&)>& of);

// "Geometry: ..." and the JSON object `geometry`.
std::string geometryText(const DoseOptions& options, const DoseReport& report);
tolvan::json::Json geometryJson(const DoseOptions& options, const DoseReport& report);

// The doses per 1 mGy of incident air kerma; where sub_Tolvan_6 ran, a line saying that
// it scores no incident air kerma. JSON: the object, or null.
std::string incidentAirKermaText(const DoseReport& report);
void addIncidentAirKermaJson(tolvan::json::Json& json, const DoseReport& report);

// The protocols' glandular-tissue doses as tolvan-engine gives them (per 1 mGy at 60 cm).
std::string tolvanEngineGlandularTissueText(const DoseReport& report);
void addTolvanEngineGlandularTissueJson(tolvan::json::Json& json, const DoseReport& report);

// Each run's value of the figures above (the glandular-tissue doses per 1 mGy at 60 cm and
// the object `per_incident_air_kerma`), for `shard_values` or `batch_values`.
void addTolvanEngineRunValues(tolvan::json::Json& values, const DoseReport& report);

// The layers of the depth-dose table and the mean depth dose of region 1 ... 3,
// component 1 primary, 2 scattered, 0 total, layer 1 ... LayerCount, of either engine.
int depthDoseLayers(const DoseOptions& options, const DoseReport& report);
double meanDepthDose(const DoseReport& report, int region, int component, int layer);

}  // namespace tolvan::dose
