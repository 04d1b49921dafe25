#include "interruptible.hpp"

#include "tolvan/dose/job_runner.hpp"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace py = pybind11;

namespace tolvan::python {
namespace {

constexpr auto signalCheckInterval = std::chrono::milliseconds(100);

}  // namespace

void runInterruptibly(const std::function<void()>& work, const std::function<void()>& everyCheck)
{
    tolvan::dose::clearInterrupt();
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    std::optional<py::error_already_set> raised;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(mutex);
        done = true;
        ended.notify_one();
    });
    {
        py::gil_scoped_release release;
        std::unique_lock<std::mutex> lock(mutex);
        while (!ended.wait_for(lock, signalCheckInterval, [&] { return done; })) {
            if (raised)
                continue;  // asked to stop: wait for the engines to be stopped
            lock.unlock();
            {
                py::gil_scoped_acquire acquire;
                try {
                    if (PyErr_CheckSignals() != 0)
                        throw py::error_already_set();  // takes the pending exception
                    if (everyCheck)
                        everyCheck();
                } catch (py::error_already_set& error) {
                    raised.emplace(std::move(error));
                    tolvan::dose::requestInterrupt();
                }
            }
            lock.lock();
        }
    }
    worker.join();
    tolvan::dose::clearInterrupt();
    if (everyCheck && !raised)
        everyCheck();
    if (raised)
        throw std::move(*raised);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace tolvan::python
