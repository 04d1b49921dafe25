#pragma once
// A day of the local calendar and its text as the result files and the settings box
// show it: month-day-year with hyphens, "mm-dd-yyyy".

#include <string>

namespace frontend {

struct CalendarDate {
    int Year = 2000;
    int Month = 1;  // 1 ... 12
    int Day = 1;    // 1 ... 31
};

std::string DateText(const CalendarDate& date);

}  // namespace frontend
