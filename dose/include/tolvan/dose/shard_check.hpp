#pragma once
// A shard result is checked before it is merged: results come from other machines and
// other people, and a hand-edited figure, a changed sum or a copy of another shard would
// otherwise move the merged dose without a word.

#include "tolvan/dose/engine_run.hpp"
#include "tolvan/dose/shard_result.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace tolvan::dose {

// Why `result` cannot be merged into the calculation whose runs are `planned` (each of
// `historiesPerShard`), or "" when it can: the engine or the history count is not the
// planned one; a figure is not finite or lies outside its range (an air kerma above 0,
// doses and depth-dose fields of 0 up to mostFigure); for tolvan-engine, its stated doses,
// kermas or depth dose differ from those its own raw sums give (as the engine library
// derives them, to the last digit), or its stated figures per 1 mGy at 60 cm from those its
// result hands over. The data files are read from `dataDirectory`.
std::string shardResultFault(const ShardResult& result, const JobInputs& planned, double historiesPerShard,
                             const std::filesystem::path& dataDirectory);

// No figure of a shard comes near this: doses per 1 mGy of air kerma are below 10 and the
// depth-dose fields are fractions of the maximum surface dose.
inline constexpr double mostFigure = 1e3;

// The indices of results that hold the same content as another under a different index
// (a copy relabelled), each with the index it copies; the first of a group is listed too.
std::vector<std::pair<std::size_t, std::size_t>> copiedResults(const std::vector<ShardResult>& results);

}  // namespace tolvan::dose
