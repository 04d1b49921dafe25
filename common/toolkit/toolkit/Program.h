#pragma once
// The life of the program: ending it from a handler, and the event pump.
#include <functional>

namespace toolkit {

// Ends the program with an exit status: every window is hidden and the event
// loop is left as soon as the running handler returns. Called before the
// event loop runs (a failed window load), it only records the status; main()
// then returns programEndStatus() instead of entering the loop.
void endProgram(int status);
bool programEnded();
int programEndStatus();

// What endProgram does besides recording the status. Tests install their own
// so that the test process goes on; the scope restores the default and
// forgets a recorded end.
class ScopedProgramEnder {
public:
    explicit ScopedProgramEnder(std::function<void(int)> ender = [](int) {});
    ~ScopedProgramEnder();
    ScopedProgramEnder(const ScopedProgramEnder&) = delete;
    ScopedProgramEnder& operator=(const ScopedProgramEnder&) = delete;
};

// Lets pending window events run: processes the queued events once and
// returns.
void pumpEvents();

}  // namespace toolkit
