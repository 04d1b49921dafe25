#include "working_folder_state.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/job/job_result_file.hpp"

#include <string>

namespace tolvan::job {

void takeWorkingFolderState(exchange::GeneratorStateLock& lock, const std::filesystem::path& dir)
{
    exchange::checkWholeFileWritable(dir / jobResultFileName);
    if (!lock.tryTake())
        throw engine::StateBusy("the generator state " + std::string(engine::randomStateFileName) +
                                " of the working folder " + std::filesystem::absolute(dir).lexically_normal().string() +
                                " is in use by another run (" + lock.lockFile().filename().string() +
                                " is held): nothing was read or changed");
    // No other writer of these is running while the lock is held.
    lock.removeStaleTemporaries({engine::randomStateFileName, jobResultFileName});
}

void giveBackWorkingFolderState(exchange::GeneratorStateLock& lock, const std::filesystem::path& dir,
                                const std::string& resultText, const engine::RandomGenerator& rng)
{
    exchange::PreparedFile resultFile(dir / jobResultFileName, resultText);
    exchange::PreparedFile state(dir / engine::randomStateFileName, engine::formatRandomState(rng));
    exchange::removeFileDurably(dir / jobResultFileName);
    state.commit();
    resultFile.commit();
    lock.release();
}

}  // namespace tolvan::job
