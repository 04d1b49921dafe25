#pragma once
// The result of one shard of a planned calculation, PLAN/results/K.json: what the engine
// gave (the four figures and the depth-dose rows of F2B.dat), the history count it ran,
// and, where an engine gives them, the raw sums behind a figure, so that the merge can
// form the ratio of the sums instead of the mean of the ratios.

#include "tolvan/dose/batch_statistics.hpp"
#include "tolvan/dose/engine_run.hpp"

#include "tolvan/exchange/result_file.h"
#include "tolvan/job/job_result_file.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvan::dose {

struct ShardResult {
    std::string plan;       // the fingerprint of the plan the shard belongs to
    std::size_t index = 0;  // 0 ... Shards - 1
    std::size_t shards = 0;
    std::string engine = "sub_Tolvan_6";
    double histories = 0.0;  // as the engine read them
    frontend::EngineResult result;
    // tolvan-engine's whole result where it ran (in the JSON as the text of its result file).
    std::optional<tolvan::job::JobResult> tolvanEngineResult;
    // A breast scene's result (in the JSON as the text of its result file), merged by its sums.
    std::optional<tolvan::job::SceneResult> sceneResult;
    // Figure key ("max_glandular_dose", ...) -> the run's numerator and denominator.
    std::map<std::string, RatioSums, std::less<>> sums;
};

// The engine's result of one run of `histories` as a shard result (no sums: sub_Tolvan_6
// gives ratios, and the figures of tolvan-engine are merged as its batches are).
ShardResult shardResultOf(const JobOutcome& outcome, double histories);

// One JSON object; every number reads back exactly.
std::string shardResultJson(const ShardResult& result);

// A result file that is missing, unreadable, not a shard result, or one of another
// plan or shard; what() names the file and what is wrong.
class ShardResultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads `file` and checks that it is shard `index` of `shards` of the plan `plan`.
ShardResult readShardResult(const std::filesystem::path& file, std::string_view plan, std::size_t index,
                            std::size_t shards);

}  // namespace tolvan::dose
