#include "tolvan/dose/shard_runner.hpp"

#include "tolvan/dose/allowed_cpus.hpp"

#include "tolvan/dose/generator_state.hpp"
#include "tolvan/dose/job_runner.hpp"
#include "tolvan/dose/progress_line.hpp"

#include "tolvan/format/whole_file.hpp"

#include <algorithm>
#include <chrono>
#include <optional>

namespace tolvan::dose {

std::size_t defaultShardCount(double histories)
{
    std::size_t count = 1;
    for (std::size_t divisor = 1; divisor <= shardCountBase; ++divisor) {
        if (shardCountBase % divisor == 0 && static_cast<double>(divisor) * leastHistoriesPerShard <= histories) {
            count = divisor;
        }
    }
    return count;
}

int defaultJobCount()
{
    return allowedCpus();
}

JobInputs shardInput(const JobInputs& run, const std::filesystem::path& startingState, std::size_t index,
                     std::size_t shards, std::string_view name)
{
    JobInputs shard = run;
    if (name.empty()) {
        shard.generatorState = shards == 1 ? tolvan::format::ReadWholeFile(startingState)
                                           : shardState(startingState, std::to_string(index));
    } else {
        shard.generatorState = shardState(startingState, std::string(name) + " " + std::to_string(index));
    }
    return shard;
}

std::vector<JobOutcome> runShards(const Installation& setup, const std::vector<JobInputs>& shards, int jobs,
                                  const std::string& label)
{
    std::vector<std::optional<JobOutcome>> outcomes(shards.size());
    double histories = 0.0;
    for (const JobInputs& shard : shards)
        histories += shard.histories;
    ProgressLine progress(setup.quiet);
    const auto start = std::chrono::steady_clock::now();
    const auto show = [&](double fraction, std::size_t finished, std::size_t running, bool now) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string text = label + ": " + std::to_string(static_cast<int>(fraction * 100)) + " % done";
        if (shards.size() > 1) {
            text += " (" + std::to_string(finished) + "/" + std::to_string(shards.size()) + " shards, " +
                std::to_string(running) + " running)";
        }
        text += ", " + rateText(seconds > 0 ? fraction * histories / seconds : 0.0) + " histories/s";
        if (fraction > 0.01 && fraction < 1)
            text += ", about " + durationText(seconds * (1 - fraction) / fraction) + " left";
        progress.show(text, now);
    };
    runJobs(
        setup, shards, jobs > 0 ? jobs : defaultJobCount(),
        [&](std::size_t index, const JobOutcome& outcome) { outcomes[index] = outcome; },
        [&](double fraction, std::size_t finished, std::size_t running) { show(fraction, finished, running, false); });
    show(1.0, shards.size(), 0, true);
    progress.end();
    std::vector<JobOutcome> ordered;
    for (auto& outcome : outcomes)
        ordered.push_back(std::move(*outcome));
    return ordered;
}

}  // namespace tolvan::dose
