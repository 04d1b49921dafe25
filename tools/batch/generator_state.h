#pragma once
// The engine's random-generator state (Ransu.ini text) that the driver hands to each run:
// carried on from the state file for dose calculations, derived from a seed for tables.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace batch {

inline constexpr const char* GeneratorStateFileName = "Ransu.ini";

struct StateSource {
    std::string Text;                    // the Ransu.ini to start from
    std::filesystem::path WriteBackTo;   // where the engine's new state goes
    std::string Note;                    // for the user when the state does not come from that file
};

// The state a dose calculation starts from: `rngState` (default ./Ransu.ini) when it
// exists, else the installed Ransu.ini of `dataDirectory`; the new state is written back
// to `rngState` (default ./Ransu.ini). Throws std::runtime_error when neither is readable.
StateSource StartingState(const std::optional<std::filesystem::path>& rngState,
                          const std::filesystem::path& dataDirectory);

// A state of its own for one table point: 55 words drawn by SplitMix64 from `seed`
// combined with the point's name, and the two indices of the installed Ransu.ini
// `installedState` (their distance is the generator's lag, which must not change).
// See README.md. Throws tolvan::engine::InputError when that file is not a valid state.
std::string SeededState(std::uint64_t seed, std::string_view pointName,
                        const std::filesystem::path& installedState);

}  // namespace batch
