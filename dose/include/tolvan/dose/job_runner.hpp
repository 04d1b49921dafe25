#pragma once
// Runs engine jobs, one or several at a time, while showing their progress, and stops
// them cleanly on an interrupt (the jobs' directories are removed as usual).

#include "tolvan/dose/engine_run.hpp"

#include <functional>
#include <stdexcept>
#include <vector>

namespace tolvan::dose {

// The run was asked to stop by `signal`; a program ends with 128 + signal, as a shell
// reports a process ended by it, once it has stopped its engines and removed what it made.
class Interrupted : public std::runtime_error {
public:
    explicit Interrupted(int signal) : std::runtime_error("interrupted"), signal_(signal) { }
    int signal() const { return signal_; }

private:
    int signal_;
};

// SIGINT, SIGTERM, SIGQUIT, SIGHUP and SIGUSR1 end the driver's waits with Interrupted
// instead of ending the process, so that running engines are stopped and directories
// removed (each would otherwise end it at once: SIGQUIT with a core dump).
void catchInterrupts();

// The signal of those that has arrived (SIGINT once requestInterrupt was called), or 0.
int interruptArrived();

// Throws Interrupted once one of those signals has arrived, or requestInterrupt was called.
void throwIfInterrupted();

// For a program that runs calculations on a thread of its own and catches the signals
// itself (the Python module): stops the calculation as an interrupt would, from any
// thread, ending the current wait at once. clearInterrupt makes the next calculation
// run again.
void requestInterrupt();
void clearInterrupt();

// Runs one job to its end; `onProgress` is called with the fraction done from time to time.
JobOutcome runJob(const Installation& setup, const JobInputs& inputs,
                  const std::function<void(double fractionDone)>& onProgress);

// Runs all `inputs`, at most `parallel` at once. `onDone` gets each job's index and
// outcome as it finishes; `onProgress` the fraction of all runs done (finished runs
// plus the running ones' own fractions). The first failure stops the other runs and
// is thrown.
void runJobs(const Installation& setup, const std::vector<JobInputs>& inputs, int parallel,
             const std::function<void(std::size_t index, const JobOutcome&)>& onDone,
             const std::function<void(double fractionDone, std::size_t finished, std::size_t running)>& onProgress);

}  // namespace tolvan::dose
