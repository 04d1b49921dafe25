#pragma once
// Failures of the engine's file handling. Every failure names the file, and the
// line when there is one, so that a person can find and mend what is wrong.

#include "tolvan/exchange/file_error.hpp"
#include "tolvan/exchange/generator_state_lock.hpp"

#include <stdexcept>
#include <string>

namespace tolvan::engine {

// A file that cannot be read, ends too early, holds a field that is not a number
// of the required kind, or holds a value the engine refuses.
// what() is the one-line report, e.g. "MUs3.dat, line 17: field 8 is not a number".
class InputError : public std::runtime_error {
public:
    // line 0 means the failure concerns the file as a whole.
    InputError(std::string fileName, int line, std::string problem);

    const std::string& fileName() const { return fileName_; }
    int line() const { return line_; }
    const std::string& problem() const { return problem_; }

private:
    std::string fileName_;
    int line_;
    std::string problem_;
};

// A file that cannot be written, or a working folder that takes no new file.
// what() is the one-line report. The one writer of whole files throws it.
using OutputError = tolvan::exchange::FileError;

// The generator state of the working folder is held by another run.
using StateBusy = tolvan::exchange::StateBusy;

// A finished simulation whose results are undefined (a division by zero in the
// post-processing). what() says what happened and what to change.
class ResultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tolvan::engine
