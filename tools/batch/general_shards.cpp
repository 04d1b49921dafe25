/*
 * Turns each shard's result back into the engine's raw sums, adds them in shard order and runs the
 * engine's geometry and dose derivation once on the total. Since the doses are derived only after
 * the adding, a shard with more accepted photons weighs more.
 */
#include "general_shards.h"

#include "tolvan/engine/calculation.hpp"
#include "tolvan/engine/geometry.hpp"
#include "tolvan/generalised/job_run.hpp"

#include <stdexcept>

namespace batch {
namespace {

using tolvan::generalised::JobResult;

// The raw sums of one result, as the engine added them up.
tolvan::engine::CalculationSums SumsOf(const JobResult& result)
{
    tolvan::engine::CalculationSums sums;
    sums.layers.resize(static_cast<std::size_t>(result.layerCount));
    for (std::size_t k = 0; k < sums.layers.size(); ++k) {
        // The layers are indexed from 0 here. The checked at() throws when a result holds fewer
        // deposits than its layerCount says, so a damaged result is not read past its end.
        sums.layers[k].energy = result.deposits.at(k);
        sums.layers[k].glandularEnergy = result.glandularTissueDeposits.at(k);
    }
    sums.airKerma60 = result.sums.airKerma60cm;
    sums.incidentAirKerma = result.sums.incidentAirKerma;
    sums.surfaceKerma = result.sums.surfaceKerma;
    sums.backscatterKerma = result.sums.backscatterKerma;
    sums.photonsStarted = result.photonsStarted;
    sums.photonsAccepted = result.photonsAccepted;
    sums.draws = result.draws;
    return sums;
}

}  // namespace

JobResult MergedGeneralResult(const tolvan::generalised::Job& job, const std::filesystem::path& dataDirectory,
                              const std::vector<JobResult>& shards)
{
    if (shards.empty())
        throw std::logic_error("no shards to merge");
    const tolvan::engine::CalculationInputs inputs = tolvan::generalised::readCalculationInputs(dataDirectory, job);
    tolvan::engine::CalculationResult merged;
    merged.sums = SumsOf(shards.front());
    for (std::size_t s = 1; s < shards.size(); ++s)
        merged.sums += SumsOf(shards[s]);
    merged.geometry = tolvan::engine::computeGeometry(inputs.geometry);
    merged.doses = tolvan::engine::deriveDoses(inputs, merged.sums);
    JobResult result = tolvan::generalised::jobResultOf(job, merged);
    // The job states the histories of one shard, so the total is set afterwards: 4 shards of
    // 1000000 give 4000000.
    result.histories = job.histories * static_cast<double>(shards.size());
    return result;
}

}  // namespace batch
