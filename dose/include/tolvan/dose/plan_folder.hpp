#pragma once
// The folder of a planned calculation, whose shards run elsewhere (GNU parallel, a Slurm
// job array) and are merged afterwards:
//   plan          the format, the shard count and the plan's fingerprint
//   calculation   the planned command line, one argument a line
//   Ransu.ini     the calculation's starting generator state (dose)
//   commands      one line per shard: tolvan-batch shard PLAN K
//   array.sbatch  a Slurm job array whose tasks run a range of shards each
//   merge.sbatch  the merge, as a Slurm job that depends on the array
//   results/      K.json for each shard done; logs/ for Slurm's output

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolvan::dose {

// A plan folder that is missing, incomplete or not a plan; what() names the folder.
class PlanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Slurm's default limit of tasks in one job array.
inline constexpr std::size_t mostArrayTasks = 1000;

struct Plan {
    std::filesystem::path folder;  // absolute
    std::vector<std::string> calculation;
    std::size_t shards = 0;
    // Tells this plan's shard results from those of any other: a hash of the calculation,
    // the starting state and the shard count.
    std::string fingerprint;

    std::filesystem::path startingState() const;
    std::filesystem::path resultFile(std::size_t shard) const;
};

// Writes the plan folder `folder`, which must not exist yet: first whole in a temporary
// folder beside it, then `beforePlacing` (which advances the user's generator state),
// then the rename into place, so that a failure leaves no half plan. `program` is the
// tolvan-batch that the commands run. Throws PlanError (checkPlanLines, before anything
// is written) or tolvan::format::FileError.
// `extraFiles` (name, content) are written into it too, for a kind of plan that needs more
// than the calculation (an audit's list of exposures).
Plan writePlanFolder(const std::filesystem::path& folder, const std::vector<std::string>& calculation,
                     const std::optional<std::string>& startingState, std::size_t shards,
                     const std::filesystem::path& program, const std::function<void()>& beforePlacing,
                     const std::vector<std::pair<std::string, std::string>>& extraFiles = {});

// Reads the plan in `folder`. Throws PlanError.
Plan readPlan(const std::filesystem::path& folder);

// The word in single quotes for a POSIX shell. Every byte but a line break is carried
// as it is; a line break is too, for sh, but not for a reader of lines (see holdsLineBreak).
std::string shellQuoted(const std::string& word);

// True when `text` holds a line feed. A plan's files are read a line at a time: GNU
// parallel runs each line of `commands` as a command, the shard reads `calculation` one
// argument a line, so a line feed inside a quoted path would end a command there and
// start another.
bool holdsLineBreak(const std::string& text);

// Throws PlanError naming the plan folder (absolute), the program or the planned argument
// that holds a line break. writePlanFolder checks it first; a caller checks it before it
// locks or reads anything.
void checkPlanLines(const std::filesystem::path& folder, const std::vector<std::string>& calculation,
                    const std::filesystem::path& program);

}  // namespace tolvan::dose
