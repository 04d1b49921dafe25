#pragma once
// The engine's random-generator state (Ransu.ini text) that the driver hands to each run:
// carried on from the state file for dose calculations, derived from a seed for tables.

#include "tolvan/exchange/file_names.hpp"
#include "tolvan/exchange/generator_state_lock.hpp"

#include <cstdint>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvan::dose {

inline constexpr const char* generatorStateFileName = tolvan::exchange::generatorStateFileName;

struct StateSource {
    std::string text;                   // the Ransu.ini to start from
    std::filesystem::path readFrom;     // the file Text was read from
    std::filesystem::path writeBackTo;  // where the engine's new state goes
    std::string note;                   // for the user when the state does not come from that file
};

// The state a dose calculation starts from: `rngState` (default ./Ransu.ini) when it
// exists, else the installed Ransu.ini of `dataDirectory`; the new state is written back
// to `rngState` (default ./Ransu.ini). Throws std::runtime_error when neither is readable.
StateSource startingState(const std::optional<std::filesystem::path>& rngState,
                          const std::filesystem::path& dataDirectory);

// The state a dose calculation starts from (startingState), held for it: the state file
// (`rngState`, default ./Ransu.ini) is checked writable first, so that a state that cannot
// be written back fails now and not after the whole simulation, then locked before it is
// read; the lock (Ransu.ini.lock beside it) is held until the value goes, after the state
// that follows is written back. When another run holds the lock: with `wait`, one line on
// standard error and a wait until it is free (an interrupt ends the wait with
// Interrupted); without, throws tolvan::exchange::StateBusy naming the file. Throws
// tolvan::exchange::FileError for a lock file that cannot be used (a link or a folder at
// its name).
struct HeldState {
    std::unique_ptr<tolvan::exchange::GeneratorStateLock> lock;
    StateSource source;
};
HeldState holdStartingState(const std::optional<std::filesystem::path>& rngState,
                            const std::filesystem::path& dataDirectory, bool wait);

// Replaces `stateFile` with `text` after reading the written temporary file back
// with the engine's reader: a state the engine would refuse never replaces a good
// one. Throws tolvan::engine::InputError or tolvan::exchange::FileError.
void writeBackState(const std::filesystem::path& stateFile, const std::string& text);

// A state of its own for one table point: 55 words drawn by SplitMix64 from `seed`
// combined with the point's name, and the index pair of the supplied Ransu.ini (24 and 55:
// their distance is the generator's lag, which must not change). Nothing is read: the same
// seed gives the same state however far the working folder's Ransu.ini has advanced.
// See README.md.
std::string seededState(std::uint64_t seed, std::string_view pointName);

// The state of one shard of a calculation, by the same scheme: 55 words drawn by
// SplitMix64 from the FNV-1a hash of the starting state (its words and its index pair, in
// the engine's format) and `tag`, and the starting state's own index pair. Shards take
// the tags "0", "1", ...; the state written back after a sharded calculation takes
// nextStateTag, which no shard takes. Throws tolvan::engine::InputError when
// `startingState` is not a valid state.
inline constexpr const char* nextStateTag = "next";
std::string shardState(const std::filesystem::path& startingState, std::string_view tag);

// The point name of a dose calculation with --seed: its state is seededState(seed,
// seededDoseName, ...), its shards' seededShardState(seed, seededDoseName, ..., "K").
inline constexpr const char* seededDoseName = "dose";

// The state of shard `tag` of a table point computed in several shards: shardState
// with the point's seededState as the starting state.
std::string seededShardState(std::uint64_t seed, std::string_view pointName, std::string_view tag);

}  // namespace tolvan::dose
