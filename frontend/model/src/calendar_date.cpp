/*
 * Builds the fixed-width date text with zero padding, so that 7 March 2026 becomes 03-07-2026.
 */
#include "frontend/model/calendar_date.h"

#include "tolvan/format/number_pattern.hpp"

namespace frontend {

std::string DateText(const CalendarDate& date)
{
    using tolvan::format::FormatNumber;
    return FormatNumber(date.Month, "00") + "-" + FormatNumber(date.Day, "00") + "-" + FormatNumber(date.Year, "0000");
}

}  // namespace frontend
