// A shard's result (PLAN/results/K.json) as the merge reads it: it comes from another
// machine or another person, so anything may stand in it. Every input is a result or a
// refusal naming the file; a result read back from its own JSON is the same result.
#include "scratch_file.hpp"
#include "tolvan/dose/shard_result.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr const char* plan = "00000000000000aa";
    const std::filesystem::path file = fuzz::writeScratchFile("0.json", data, size);
    try {
        const tolvan::dose::ShardResult result = tolvan::dose::readShardResult(file, plan, 0, 1);
        const std::string text = tolvan::dose::shardResultJson(result);
        const std::filesystem::path again =
            fuzz::writeScratchFile("1.json", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (tolvan::dose::shardResultJson(tolvan::dose::readShardResult(again, plan, 0, 1)) != text)
            std::abort();  // the writer and the reader disagree
    } catch (const tolvan::dose::ShardResultError&) {
        // A clear refusal.
    }
    return 0;
}
