#pragma once
// The Japanese line that comes before every refusal in the engine's terminal: what
// to change, and where in the front-end (① the spectrum window, ② the phantom
// window, ③ the simulation window), for a user who started the engine from there.
// Each line begins with adviceMark (run.hpp).

#include "tolvan/engine/errors.hpp"

#include <string>

namespace tolvan::engine {

// By the file (and, for Phantom.dat, the value) that the report names.
std::string adviceForInput(const InputError& error);
// A finished run whose results are undefined: more histories.
std::string adviceForUndefinedResult();
// A file of the working folder that could not be written (`report` is the English
// report; a lock file that is no file asks to remove it).
std::string adviceForWriteFailure(const std::string& report);
// Another run holds the generator state of the working folder.
std::string adviceForBusyState();

}  // namespace tolvan::engine
