#pragma once
// One console line on standard error that is rewritten in place as a run goes on.
// When standard error is not a terminal (a log file), a line is written every
// ten seconds instead.

#include <chrono>
#include <functional>
#include <string>

namespace tolvan::dose {

// Where the lines go instead of standard error, for a program that shows them itself (the
// Python module): the sink gets each line as often as a terminal would show it; an empty
// function puts them back on standard error. For the whole process: set it before the
// calculation starts and clear it after it has ended.
using ProgressSink = std::function<void(const std::string& text)>;
void setProgressSink(ProgressSink sink);

class ProgressLine {
public:
    explicit ProgressLine(bool quiet);
    ~ProgressLine() { end(); }

    // Shows `text`, at most a few times a second unless `now` is set.
    void show(const std::string& text, bool now = false);
    // Ends the line, so that what follows starts on a line of its own.
    void end();

private:
    bool quiet_;
    bool terminal_;
    bool shown_ = false;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

// "2.35e+06": a rate for the user, three significant digits.
std::string rateText(double perSecond);

// "1 h 02 min", "12 min 05 s", "40 s": a duration for the user.
std::string durationText(double seconds);

}  // namespace tolvan::dose
