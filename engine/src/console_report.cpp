/*
 * Builds the console texts as strings and reads the local clock; printing is left to the caller.
 */
#include "console_report.hpp"

#include <cstdio>
#include <ctime>

namespace tolvan::engine {

ClockTime readClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form writes to the caller's struct instead of a shared static one.
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

std::string progressLine(int angleBin, int angleBinCount, int energyBin, int lastEnergyRow)
{
    char buffer[64];
    // Four ints of at most 11 characters plus 15 fixed ones make 59, so the buffer holds any
    // values.
    std::snprintf(buffer, sizeof buffer, "--> %2d / %2d  :  %3d / %3d", angleBin, angleBinCount, energyBin,
                  lastEnergyRow);
    return buffer;
}

std::string clockText(const ClockTime& time)
{
    char buffer[32];
    // Padding is with blanks: 9:05:03 becomes " 9: 5: 3".
    std::snprintf(buffer, sizeof buffer, "%2d:%2d:%2d", time.hour, time.minute, time.second);
    return buffer;
}

std::string reportHead(const ClockTime& start)
{
    return std::string(" \n") + " <<< モンテカルロシミュレーション >>>\n" + " \n" +
        "   開始時刻  = " + clockText(start) + "\n";
}

std::string reportTail(const ClockTime& end)
{
    return std::string("   終了時刻  = ") + clockText(end) + "\n" + " \n" + enterPrompt + "\n" + " \n";
}

}  // namespace tolvan::engine
