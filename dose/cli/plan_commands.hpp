#pragma once
// tolvan-batch plan, shard and merge: a calculation's shards run elsewhere, by GNU
// parallel or as a Slurm job array, and merged into what the calculation run here
// would have written.

#include "command_line.hpp"

#include <string>

namespace tolvan::dose {

// plan PLAN dose|tables [...]: writes the plan folder and, for dose, advances the
// generator state as the calculation run here would. Returns the lines for the user.
std::string runPlan(const CommandLine& line);

// shard PLAN K: runs shard K and writes PLAN/results/K.json.
void runShard(const CommandLine& line);

// merge PLAN: for a dose plan, returns what the planned command prints; for a tables
// plan, writes the table files and returns "". Throws PlanError naming every missing or
// damaged shard result, unless --partial (then they are named on standard error).
std::string runMerge(const CommandLine& line);

}  // namespace tolvan::dose
