#include "tolvan/dose/progress_line.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include <unistd.h>

namespace tolvan::dose {
namespace {

ProgressSink& installedSink()
{
    static ProgressSink sink;
    return sink;
}

}  // namespace

void setProgressSink(ProgressSink sink)
{
    installedSink() = std::move(sink);
}

ProgressLine::ProgressLine(bool quiet) : quiet_(quiet), terminal_(::isatty(2) == 1) { }

void ProgressLine::show(const std::string& text, bool now)
{
    if (quiet_)
        return;
    const auto time = std::chrono::steady_clock::now();
    if (installedSink()) {
        if (!now && shown_ && time - last_ < std::chrono::milliseconds(200))
            return;
        last_ = time;
        shown_ = true;
        installedSink()(text);
        return;
    }
    if (!terminal_) {
        if (time - last_ < std::chrono::seconds(10))
            return;
        last_ = time;
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    if (!now && shown_ && time - last_ < std::chrono::milliseconds(200))
        return;
    last_ = time;
    std::string line = "\r" + text;
    if (text.size() < width_)
        line.append(width_ - text.size(), ' ');
    width_ = text.size();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::end()
{
    if (!shown_)
        return;
    if (installedSink()) {
        shown_ = false;
        return;
    }
    std::fputs("\n", stderr);
    std::fflush(stderr);
    shown_ = false;
    width_ = 0;
}

std::string rateText(double perSecond)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", perSecond);
    return text;
}

std::string durationText(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return "?";
    const long total = std::lround(seconds);
    char text[64];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld h %02ld min", total / 3600, total % 3600 / 60);
    } else if (total >= 60) {
        std::snprintf(text, sizeof text, "%ld min %02ld s", total / 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld s", total);
    }
    return text;
}

}  // namespace tolvan::dose
