#pragma once
// Long calculations from Python: run without the GIL, and stopped by Ctrl-C.

#include <functional>

namespace tolvan::python {

// Runs `work` on a thread of its own while the calling thread, holding no GIL, checks for
// Python's signals every 100 ms. A signal whose handler raises (Ctrl-C: KeyboardInterrupt)
// asks the dose library to stop (tolvan::dose::requestInterrupt: the engines are stopped and their
// folders removed, a generator state file is left whole, as after an interrupt of the
// command line); once `work` has ended, that exception is raised. Otherwise what `work`
// throws is rethrown. `everyCheck`, when given, runs with the GIL at each check and once
// after `work` has ended; what it raises stops the calculation as a signal does. Called
// with the GIL held; `work` must not touch Python objects.
void runInterruptibly(const std::function<void()>& work, const std::function<void()>& everyCheck = {});

}  // namespace tolvan::python
