// An interrupt that arrives while a run sets up its folder: the copies and writes in flight
// finish, the interrupt is kept for the next wait, which ends at once.

#include "tolvan/dose/job_runner.hpp"
#include "tolvan/dose/run_directory.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>

namespace tolvan::dose {
namespace {

TEST(Interrupts, FilesStagedWhileSignalsArriveAreCopiedWhole)
{
    tolvan::testing::ScratchFolder scratch;
    const std::filesystem::path data = scratch.path() / "data";
    std::filesystem::create_directories(data);
    const std::string table(64 << 20, 'x');  // long enough for many signals mid-copy
    std::ofstream(data / "MUs3.dat", std::ios::binary) << table;

    catchInterrupts();
    std::atomic<bool> copying = true;
    const pthread_t copier = ::pthread_self();
    // A signal every few microseconds: a copy that a signal can fail with EINTR fails within
    // a few of the twenty.
    std::thread interrupter([&] {
        while (copying) {
            ::pthread_kill(copier, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(5));
        }
    });
    bool copied = true;
    std::string failure;
    for (int i = 0; i < 20 && copied; ++i) {
        try {
            RunDirectory run(false);
            run.stageFiles(data, {"MUs3.dat"});
            copied = std::filesystem::file_size(run.path() / "MUs3.dat") == table.size();
        } catch (const std::exception& error) {
            copied = false;
            failure = error.what();
        }
    }
    copying = false;
    interrupter.join();
    EXPECT_TRUE(copied) << failure;
    EXPECT_EQ(interruptArrived(), SIGUSR1);
    EXPECT_THROW(throwIfInterrupted(), Interrupted);
    clearInterrupt();
    EXPECT_EQ(interruptArrived(), 0);
}

}  // namespace
}  // namespace tolvan::dose
