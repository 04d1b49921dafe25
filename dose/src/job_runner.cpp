#include "tolvan/dose/job_runner.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tolvan::dose {
namespace {

// Lock-free, so that the signal handler and another thread (requestInterrupt) may set it.
std::atomic<int> interruptSignal = 0;
// The write end of the wake pipe below, for the signal handler (write is async-signal-safe).
std::atomic<int> wakeWriteEnd = -1;

extern "C" void noteInterrupt(int signal)
{
    const int savedErrno = errno;
    interruptSignal = signal;
    const char byte = 0;
    if (const int end = wakeWriteEnd; end >= 0) [[maybe_unused]]
        const ssize_t ignored = ::write(end, &byte, 1);
    errno = savedErrno;
}

// A pipe whose read end every wait watches, so that an interrupt ends the wait at once, in
// whichever thread waits: requestInterrupt from another thread and the signal handler
// write to it.
struct WakePipe {
    int read = -1;
    int write = -1;
};

const WakePipe& wake()
{
    static WakePipe pipe;
    static std::once_flag made;
    std::call_once(made, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0)
            pipe = {ends[0], ends[1]};
    });
    return pipe;
}

constexpr int progressIntervalMs = 250;

// Waits until one of the jobs has output or the interval has passed, then takes in what
// every job has. Returns the indices of the jobs whose output has ended.
std::vector<std::size_t> service(std::vector<std::unique_ptr<EngineJob>>& jobs)
{
    std::vector<pollfd> descriptors;
    for (const auto& job : jobs)
        descriptors.push_back({job ? job->outputDescriptor() : -1, POLLIN, 0});
    descriptors.push_back({wake().read, POLLIN, 0});
    if (::poll(descriptors.data(), descriptors.size(), progressIntervalMs) < 0 && errno != EINTR) {
        throw std::runtime_error("cannot wait for the engine's output");
    }
    throwIfInterrupted();
    std::vector<std::size_t> ended;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i] && !jobs[i]->readAvailable())
            ended.push_back(i);
    }
    return ended;
}

}  // namespace

int interruptArrived()
{
    return interruptSignal;
}

void throwIfInterrupted()
{
    if (const int signal = interruptSignal; signal != 0)
        throw Interrupted(signal);
}

void requestInterrupt()
{
    interruptSignal = SIGINT;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wake().write, &byte, 1);
}

void clearInterrupt()
{
    interruptSignal = 0;
    char bytes[64];
    while (::read(wake().read, bytes, sizeof bytes) > 0) { }
}

void catchInterrupts()
{
    wakeWriteEnd = wake().write;
    struct sigaction action { };
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a data file being copied into a run's folder when the signal arrives is
    // copied whole rather than failed with EINTR (then reported as a full temporary folder);
    // the waits still end at once, as poll is never restarted and the handler wakes the pipe.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGUSR1})
        ::sigaction(signal, &action, nullptr);
}

JobOutcome runJob(const Installation& setup, const JobInputs& inputs,
                  const std::function<void(double fractionDone)>& onProgress)
{
    std::optional<JobOutcome> result;
    runJobs(
        setup, {inputs}, 1, [&](std::size_t, const JobOutcome& outcome) { result = outcome; },
        [&](double fraction, std::size_t, std::size_t) { onProgress(fraction); });
    return *result;
}

void runJobs(const Installation& setup, const std::vector<JobInputs>& inputs, int parallel,
             const std::function<void(std::size_t index, const JobOutcome&)>& onDone,
             const std::function<void(double fractionDone, std::size_t finished, std::size_t running)>& onProgress)
{
    throwIfInterrupted();
    const std::size_t slots = parallel < 1 ? 1 : static_cast<std::size_t>(parallel);
    std::vector<std::unique_ptr<EngineJob>> running(slots);
    std::vector<std::size_t> runningIndex(slots, 0);
    std::size_t next = 0, finished = 0;
    // The fraction done is summed over the spectrum weights of every running job: only as
    // often as a progress line can show it, not at every line an engine prints (which
    // took a core's share from the engines of a short calculation).
    auto lastProgress = std::chrono::steady_clock::now() - std::chrono::milliseconds(progressIntervalMs);
    while (finished < inputs.size()) {
        for (std::size_t s = 0; s < slots && next < inputs.size(); ++s) {
            if (running[s])
                continue;
            running[s] = std::make_unique<EngineJob>(setup, inputs[next]);
            runningIndex[s] = next++;
        }
        bool someFinished = false;
        for (std::size_t s : service(running)) {
            const JobOutcome outcome = running[s]->finish();
            running[s].reset();
            ++finished;
            someFinished = true;
            onDone(runningIndex[s], outcome);
        }
        const auto now = std::chrono::steady_clock::now();
        if (!someFinished && now - lastProgress < std::chrono::milliseconds(progressIntervalMs))
            continue;
        lastProgress = now;
        double fraction = static_cast<double>(finished);
        std::size_t active = 0;
        for (const auto& job : running) {
            if (!job)
                continue;
            fraction += job->fractionDone();
            ++active;
        }
        onProgress(fraction / static_cast<double>(inputs.size()), finished, active);
    }
}

}  // namespace tolvan::dose
