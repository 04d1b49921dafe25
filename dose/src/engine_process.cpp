#include "tolvan/dose/engine_process.hpp"

#include "tolvan/engine/run.hpp"

#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tolvan::dose {
namespace {

constexpr std::size_t keptLines = 12;

tolvan::process::StartOptions engineStart(const std::filesystem::path& workingDirectory)
{
    tolvan::process::StartOptions options;
    options.workingDirectory = workingDirectory;
    // Standard input from /dev/null, so that the engine's closing Enter prompt ends at once.
    options.input = tolvan::process::Stream::Null;
    options.output = tolvan::process::Stream::Capture;
    options.errors = tolvan::process::Stream::WithOutput;
    // An engine whose driver is gone (killed outright, so that it could not stop its
    // engines) ends with it instead of running on unseen.
    options.endWithParent = true;
    return options;
}

}  // namespace

EngineProcess::EngineProcess(const std::filesystem::path& engine, const std::filesystem::path& workingDirectory)
    : enginePath_(std::filesystem::absolute(engine)), child_(enginePath_, {}, engineStart(workingDirectory))
{
    ::fcntl(child_.outputDescriptor(), F_SETFL, ::fcntl(child_.outputDescriptor(), F_GETFL) | O_NONBLOCK);
}

EngineProcess::~EngineProcess() = default;

bool EngineProcess::readAvailable()
{
    const int output = child_.outputDescriptor();
    if (output < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(output, buffer, sizeof buffer);
        if (count > 0) {
            pending_.append(buffer, static_cast<std::size_t>(count));
            std::size_t end;
            while ((end = pending_.find('\n')) != std::string::npos) {
                takeLine(pending_.substr(0, end));
                pending_.erase(0, end + 1);
            }
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // End of output (or a read error, which ends it as well).
        if (!pending_.empty())
            takeLine(std::exchange(pending_, std::string()));
        child_.closeOutput();
        return false;
    }
}

void EngineProcess::takeLine(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (auto progress = parseProgressLine(line)) {
        progress_ = progress;
        return;
    }
    if (line.find_first_not_of(' ') == std::string::npos)
        return;
    // The engine's Japanese advice speaks of the front-end's windows; the driver's user
    // gets the English report that follows it.
    if (line.rfind(tolvan::engine::adviceMark, 0) == 0)
        return;
    lastLines_.push_back(std::move(line));
    if (lastLines_.size() > keptLines)
        lastLines_.pop_front();
}

std::string EngineProcess::finish()
{
    // Blocking reads from here on: they return what is left, then the end of the output.
    if (const int output = child_.outputDescriptor(); output >= 0)
        ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) & ~O_NONBLOCK);
    while (readAvailable()) { }
    tolvan::process::Ending ending;
    try {
        ending = child_.wait();
    } catch (const std::system_error& error) {
        return "cannot wait for the engine: " + error.code().message();
    }
    if (ending.succeeded())
        return "";
    std::string failure = ending.describe();
    if (const auto& start = child_.startFailure(); start && start->step == tolvan::process::StartFailure::Step::Exec)
        failure += "\n  cannot execute the engine " + enginePath_.string();
    for (const std::string& line : lastLines_)
        failure += "\n  " + line;
    return failure;
}

void EngineProcess::kill()
{
    if (child_.running())
        child_.kill();
}

}  // namespace tolvan::dose
