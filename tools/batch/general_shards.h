#pragma once
// The shards of one tolvan-engine job merged as one run: the raw sums of their results
// (energies deposited, kermas, photon counts) added up, and the doses derived from the
// total by the engine's own formula, so that each dose is the ratio of the summed sums and
// not a mean of the shards' ratios.

#include "tolvan/generalised/job_file.hpp"
#include "tolvan/generalised/job_result_file.hpp"

#include <filesystem>
#include <vector>

namespace batch {

// The result of `shards` (at least one, all of `job`) as one run of all their histories;
// the data files the job names are read from `dataDirectory`. Throws
// tolvan::engine::InputError for a data file that cannot be used and ResultError where
// the merged doses are undefined.
tolvan::generalised::JobResult MergedGeneralResult(const tolvan::generalised::Job& job,
                                                   const std::filesystem::path& dataDirectory,
                                                   const std::vector<tolvan::generalised::JobResult>& shards);

}  // namespace batch
