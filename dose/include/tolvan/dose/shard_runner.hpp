#pragma once
// A calculation split into shards: independent engine runs of an equal share of the
// histories, each on a generator state derived from the calculation's starting state and
// the shard's index, run side by side on one machine. The shard count belongs to the
// calculation, never to the machine, so that the numbers do not depend on how many
// engines run at once nor on the order in which they finish. Used by dose and by plan
// and shard; any command that spreads engine runs over the cores can use runShards.

#include "tolvan/dose/engine_run.hpp"
#include "tolvan/dose/request.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan::dose {

// The default shard count is a divisor of this number, so that it divides evenly
// among 2, 3, 4, 5, 6, 8, 10, 12 or 15 workers ...
inline constexpr std::size_t shardCountBase = 120;
// ... with at least this many histories each, so that every shard's ratios are defined
// and the bias of their mean stays small (README.md).
inline constexpr double leastHistoriesPerShard = 1e6;

// The largest divisor of shardCountBase not above histories / leastHistoriesPerShard,
// at least 1.
std::size_t defaultShardCount(double histories);

// The CPUs this process may use (allowedCpus): the default number of engines run at once.
int defaultJobCount();

// The engine run of shard `index` of `shards`: `run` (the inputs every shard shares, with
// its share of the histories) on the generator state derived from `startingState` and the
// index (shardState, tag "K"), except that a calculation of one shard runs on the starting
// state itself, as an unsharded run does. Several calculations that share one starting
// state (the exposures of an audit) each give a `name` of their own: their shards take the
// tags "NAME K", even a calculation of one shard.
JobInputs shardInput(const JobInputs& run, const std::filesystem::path& startingState, std::size_t index,
                     std::size_t shards, std::string_view name = {});

// Runs `shards`, at most `jobs` engines at once (0: defaultJobCount()), each in a
// directory of its own, with one progress line "`label`: ..." for all of them. The
// outcomes come back in the order of `shards`; the first failure stops the others and
// is thrown (EngineFailure, Interrupted, ...).
std::vector<JobOutcome> runShards(const Installation& setup, const std::vector<JobInputs>& shards, int jobs,
                                  const std::string& label);

}  // namespace tolvan::dose
