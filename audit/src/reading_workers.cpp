#include "tolvan/audit/reading_workers.hpp"

#include "tolvan/audit/reading_wire.hpp"
#include "tolvan/dose/job_runner.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvan::audit {
namespace {

using Clock = std::chrono::steady_clock;

// Files handed to a worker ahead of its answers: more than it reads during the audit's
// longest nap between collections, so that it never waits for the next path.
constexpr std::size_t inFlight = 16;
constexpr Clock::duration shortestNap = std::chrono::microseconds(200);
constexpr Clock::duration longestNap = std::chrono::microseconds(3200);

bool sendAll(int socket, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string framed(const std::string& message)
{
    const std::uint64_t size = message.size();
    std::string frame;
    frame.reserve(sizeof size + message.size());
    frame.append(reinterpret_cast<const char*>(&size), sizeof size);
    return frame += message;
}

// A complete framed message at the front of `received`, taken from it, if there is one.
std::optional<std::string> takeFrame(std::string& received, std::size_t& taken)
{
    std::uint64_t size = 0;
    if (received.size() - taken < sizeof size)
        return std::nullopt;
    std::memcpy(&size, received.data() + taken, sizeof size);
    if (received.size() - taken - sizeof size < size)
        return std::nullopt;
    std::string message = received.substr(taken + sizeof size, size);
    taken += sizeof size + size;
    if (taken == received.size() || taken > 65536) {  // what was taken is let go of now and then
        received.erase(0, taken);
        taken = 0;
    }
    return message;
}

// The worker's end of the socket: the paths come in as they are sent, several in one read
// when the audit has queued them.
class PathReceiver {
public:
    explicit PathReceiver(int socket) : socket_(socket) { }

    // Blocking read of the next path; none at the end of the stream.
    std::optional<std::string> next()
    {
        while (true) {
            if (auto path = takeFrame(received_, taken_))
                return path;
            char buffer[16384];
            const ssize_t n = ::read(socket_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int socket_;
    std::string received_;
    std::size_t taken_ = 0;
};

[[noreturn]] void workerLoop(int socket, const WorkerOptions& options)
{
    PathReceiver paths(socket);
    while (const auto path = paths.next()) {
        FileReading reading;
        try {
            reading = options.reader(*path, options.reading);
        } catch (const std::exception& error) {
            reading = {};
            reading.result = FileReading::Outcome::Unreadable;
            reading.reason = error.what();
        }
        if (!sendAll(socket, framed(encodeReading(reading))))
            break;
    }
    ::_exit(0);
}

struct Worker {
    pid_t pid = -1;
    int socket = -1;
    std::deque<std::size_t> files;  // the file it is reading, then the one queued for it
    Clock::time_point deadline;     // of the first
    std::string received;
    std::size_t taken = 0;  // of Received, by the answers already decoded
    bool closed = false;    // a path could not be sent: the worker has ended
};

// `others`: the running workers, whose sockets the new one must not hold open (a worker
// sees the end of its requests only when every copy of the audit's end is closed).
Worker startWorker(const WorkerOptions& options, const std::vector<Worker>& others)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        throw std::runtime_error(std::string("cannot start a reading worker: ") + std::strerror(errno));
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(sockets[0]);
        ::close(sockets[1]);
        throw std::runtime_error(std::string("cannot start a reading worker: ") + std::strerror(errno));
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a worker never outlives the audit
        ::close(sockets[0]);
        for (const Worker& other : others) {
            if (other.socket >= 0)
                ::close(other.socket);
        }
        workerLoop(sockets[1], options);
    }
    ::close(sockets[1]);
    Worker worker;
    worker.pid = pid;
    worker.socket = sockets[0];
    return worker;
}

// Ends the worker and says how it ended, for the file it was reading.
std::string stop(Worker& worker, bool kill)
{
    ::close(worker.socket);
    worker.socket = -1;
    if (kill)
        ::kill(worker.pid, SIGKILL);
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) { }
    worker.pid = -1;
    if (WIFSIGNALED(status))
        return "the reader crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    return "the reader ended without an answer";
}

FileReading unreadable(const std::string& reason)
{
    FileReading reading;
    reading.result = FileReading::Outcome::Unreadable;
    reading.reason = reason;
    return reading;
}

}  // namespace

void readFilesInWorkers(const std::vector<std::filesystem::path>& files, const WorkerOptions& options,
                        const std::function<void(std::size_t index, FileReading reading)>& onRead)
{
    if (files.empty())
        return;
    prepareDicomReading();
    const std::size_t count = std::min<std::size_t>(std::max(1, options.workers), files.size());
    std::vector<Worker> workers;
    for (std::size_t i = 0; i < count; ++i)
        workers.push_back(startWorker(options, workers));
    const auto limit =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.secondsPerFile));
    // Files to hand out: first those a replaced worker had queued, then the next ones.
    std::deque<std::size_t> retry;
    std::size_t next = 0;
    std::size_t done = 0;
    Clock::duration nap = shortestNap;
    const auto finish = [&](std::size_t file, FileReading reading) {
        ++done;
        onRead(file, std::move(reading));
    };
    // The worker's first file is the one that failed; the others it had queued go to another.
    const auto replace = [&](Worker& worker, bool kill, const std::string& reasonIfKilled) {
        const std::string how = stop(worker, kill);
        const std::size_t file = worker.files.front();
        for (std::size_t i = worker.files.size(); i-- > 1;)
            retry.push_front(worker.files[i]);
        worker = startWorker(options, workers);
        finish(file, unreadable(kill ? reasonIfKilled : how));
    };
    while (done < files.size()) {
        // Files in flight per worker: the next ones wait in its socket while it reads one.
        // Handed out one round of the workers at a time, so that a few files still go to
        // every worker.
        for (std::size_t depth = 1; depth <= inFlight; ++depth) {
            for (Worker& worker : workers) {
                if (worker.files.size() >= depth || worker.closed || (retry.empty() && next >= files.size()))
                    continue;
                std::size_t file;
                if (!retry.empty()) {
                    file = retry.front();
                    retry.pop_front();
                } else {
                    file = next++;
                }
                if (worker.files.empty())
                    worker.deadline = Clock::now() + limit;
                worker.files.push_back(file);
                // A worker that can take no more has ended; its answers so far are still read
                // before it is replaced, and its end is found there.
                if (!sendAll(worker.socket, framed(files[file].string())))
                    worker.closed = true;
            }
        }
        std::vector<pollfd> waits;
        auto soonest = Clock::time_point::max();
        for (const Worker& worker : workers) {
            waits.push_back({worker.files.empty() ? -1 : worker.socket, POLLIN, 0});
            if (!worker.files.empty())
                soonest = std::min(soonest, worker.deadline);
        }
        // The answers are collected between naps rather than each as it comes: a worker then
        // hands its answer to a socket nobody waits on, which spares it waking the audit for
        // every file. The nap grows while nothing comes (a slow file) and is short again
        // after an answer; it never outlasts the soonest time limit.
        const int ready = ::poll(waits.data(), waits.size(), 0);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for the reading workers: ") + std::strerror(errno));
        if (ready > 0) {
            nap = shortestNap;
        } else {
            for (pollfd& wait : waits)
                wait.revents = 0;
            const auto untilLimit = soonest - Clock::now();
            if (untilLimit > Clock::duration::zero() && !tolvan::dose::interruptArrived()) {
                const auto sleep = std::min<Clock::duration>(nap, untilLimit);
                const timespec pause{0, static_cast<long>(std::chrono::nanoseconds(sleep).count())};
                ::ppoll(nullptr, 0, &pause, nullptr);
                nap = std::min<Clock::duration>(nap * 2, longestNap);
                continue;
            }
        }
        // An interrupt ends the reading: the workers first, so that none is left behind.
        if (tolvan::dose::interruptArrived()) {
            for (Worker& worker : workers)
                stop(worker, true);
            tolvan::dose::throwIfInterrupted();
        }
        for (std::size_t i = 0; i < workers.size(); ++i) {
            Worker& worker = workers[i];
            if (worker.files.empty())
                continue;
            if (waits[i].revents != 0) {
                char buffer[65536];
                const ssize_t n = ::read(worker.socket, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    replace(worker, false, "");
                    continue;
                }
                worker.received.append(buffer, static_cast<std::size_t>(n));
                while (!worker.files.empty()) {
                    auto message = takeFrame(worker.received, worker.taken);
                    if (!message)
                        break;
                    const std::size_t file = worker.files.front();
                    worker.files.pop_front();
                    worker.deadline = Clock::now() + limit;  // the next file's time starts now
                    FileReading reading;
                    try {
                        reading = decodeReading(*message);
                    } catch (const std::exception& error) {
                        reading = unreadable(error.what());
                    }
                    finish(file, std::move(reading));
                }
                continue;
            }
            if (Clock::now() >= worker.deadline) {
                const auto seconds = std::to_string(static_cast<long long>(options.secondsPerFile + 0.5));
                replace(worker, true, "the reader gave no answer within " + seconds + " s");
            }
        }
    }
    for (Worker& worker : workers)
        stop(worker, false);
}

}  // namespace tolvan::audit
