#include "tolvan/dose/generator_state.hpp"

#include "tolvan/dose/job_runner.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/random_generator.hpp"

#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/hash/fnv1a.hpp"
#include "tolvan/hash/split_mix64.hpp"

#include <chrono>
#include <iostream>
#include <thread>

namespace tolvan::dose {
namespace {

constexpr int wordBits = 14;  // words 0 ... 16383

// `generator` with words 1 ... 55 from SplitMix64 started at `x`; the indices stay.
tolvan::engine::RandomGenerator withSeededWords(tolvan::engine::RandomGenerator generator, std::uint64_t x)
{
    bool anyOdd = false;
    for (int i = 1; i <= tolvan::engine::rngWords; ++i) {
        generator.rngTable[i] = static_cast<std::int32_t>(tolvan::hash::splitMix64(x) >> (64 - wordBits));
        anyOdd = anyOdd || (generator.rngTable[i] & 1) != 0;
    }
    // An additive lagged-Fibonacci generator modulo a power of two needs one odd word
    // to reach its full period.
    if (!anyOdd)
        generator.rngTable[1] |= 1;
    return generator;
}

// The index pair of the supplied Ransu.ini, its lines 56 and 57. A seeded state takes it
// rather than the working folder's, whose indices move on with every run.
constexpr int suppliedLagIndex = 24, suppliedOutIndex = 55;

// The state of a table point: the supplied indices, the words seeded from the point.
tolvan::engine::RandomGenerator pointGenerator(std::uint64_t seed, std::string_view pointName)
{
    tolvan::engine::RandomGenerator generator;
    generator.rngLagIndex = suppliedLagIndex;
    generator.rngOutIndex = suppliedOutIndex;
    return withSeededWords(generator, seed ^ tolvan::hash::fnv1a(pointName));
}

std::string shardStateOf(const tolvan::engine::RandomGenerator& start, std::string_view tag)
{
    std::string inputs = tolvan::engine::formatRandomState(start);
    inputs += "shard ";
    inputs += tag;
    return tolvan::engine::formatRandomState(withSeededWords(start, tolvan::hash::fnv1a(inputs)));
}

// The state file of a dose calculation: `rngState`, default ./Ransu.ini.
std::filesystem::path stateFileFor(const std::optional<std::filesystem::path>& rngState)
{
    return rngState.value_or(generatorStateFileName);
}

// Takes the lock of `stateFile` (Ransu.ini.lock beside it), waiting for another run that
// holds it when asked to, as holdStartingState says.
std::unique_ptr<tolvan::exchange::GeneratorStateLock> lockGeneratorState(const std::filesystem::path& stateFile,
                                                                         bool wait)
{
    auto lock = std::make_unique<tolvan::exchange::GeneratorStateLock>(stateFile);
    // The state's temporaries that a run killed before its rename left: every writer of
    // the state holds this lock, so none of them is being written now.
    const std::vector<std::string> written{stateFile.filename().string()};
    if (lock->tryTake()) {
        lock->removeStaleTemporaries(written);
        return lock;
    }
    const std::string busy =
        stateFile.string() + " is in use by another run (" + lock->lockFile().string() + " is held)";
    if (!wait)
        throw tolvan::exchange::StateBusy(busy + "; nothing was changed");
    std::cerr << "tolvan-batch: waiting: " << tolvan::exchange::withoutControlBytes(busy) << std::endl;
    // Polled, so that an interrupt ends the wait as it ends every other wait.
    while (!lock->tryTake()) {
        throwIfInterrupted();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    lock->removeStaleTemporaries(written);
    return lock;
}

}  // namespace

void writeBackState(const std::filesystem::path& stateFile, const std::string& text)
{
    tolvan::exchange::PreparedFile prepared(stateFile, text);
    try {
        tolvan::engine::loadRandomState(prepared.temporary());
    } catch (const tolvan::engine::InputError& e) {
        throw std::runtime_error("the engine's new generator state does not read back (line " +
                                 std::to_string(e.line()) + ": " + e.problem() + "); " + stateFile.string() +
                                 " is left as it was");
    }
    prepared.commit();
}

StateSource startingState(const std::optional<std::filesystem::path>& rngState,
                          const std::filesystem::path& dataDirectory)
{
    StateSource source;
    source.writeBackTo = stateFileFor(rngState);
    std::error_code error;
    if (std::filesystem::exists(source.writeBackTo, error)) {
        source.text = tolvan::format::ReadWholeFile(source.writeBackTo);
        source.readFrom = source.writeBackTo;
        return source;
    }
    source.readFrom = dataDirectory / generatorStateFileName;
    source.text = tolvan::format::ReadWholeFile(source.readFrom);
    if (rngState) {
        source.note = rngState->string() + " does not exist yet: starting from the installed generator state";
    }
    return source;
}

HeldState holdStartingState(const std::optional<std::filesystem::path>& rngState,
                            const std::filesystem::path& dataDirectory, bool wait)
{
    const std::filesystem::path stateFile = stateFileFor(rngState);
    tolvan::exchange::checkWholeFileWritable(stateFile);
    HeldState held;
    held.lock = lockGeneratorState(stateFile, wait);
    held.source = startingState(rngState, dataDirectory);
    return held;
}

std::string seededState(std::uint64_t seed, std::string_view pointName)
{
    return tolvan::engine::formatRandomState(pointGenerator(seed, pointName));
}

std::string seededShardState(std::uint64_t seed, std::string_view pointName, std::string_view tag)
{
    return shardStateOf(pointGenerator(seed, pointName), tag);
}

std::string shardState(const std::filesystem::path& startingState, std::string_view tag)
{
    return shardStateOf(tolvan::engine::loadRandomState(startingState), tag);
}

}  // namespace tolvan::dose
