#pragma once
// The working folder's generator state, taken for one run of tolvan-engine: the result file
// must be writable, no other run may draw from the state until the new one is in place, and
// what a run killed between writing and renaming left behind is removed.

#include "tolvan/engine/random_generator.hpp"
#include "tolvan/exchange/generator_state_lock.hpp"

#include <filesystem>
#include <string>

namespace tolvan::job {

// Takes `lock` (on the state of `dir`) without waiting. Throws engine::StateBusy when another
// run holds it, and exchange::FileError when the result file cannot be written; nothing is
// read or changed then.
void takeWorkingFolderState(exchange::GeneratorStateLock& lock, const std::filesystem::path& dir);

// Writes the run's result file (`resultText`) and its new state (`rng`) into `dir` as a pair,
// as sub_Tolvan_6 writes F2B.dat and Ransu.ini: never an old result beside a new state, nor a
// new result beside the state that made it; then gives `lock` back. Throws
// exchange::FileError, with no result file left.
void giveBackWorkingFolderState(exchange::GeneratorStateLock& lock, const std::filesystem::path& dir,
                                const std::string& resultText, const engine::RandomGenerator& rng);

}  // namespace tolvan::job
