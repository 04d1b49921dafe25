#include "decimal_digits.hpp"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace tolvan::format::detail {

namespace {

void DropTrailingZeros(std::string& digits)
{
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

}  // namespace

DecimalDigits ToDecimalDigits(double value)
{
    DecimalDigits d;
    d.negative = value < 0.0;
    if (value == 0.0)
        return d;
    // "d.ddddddddddddddde+XX": 15 significant digits, locale-independent.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value < 0.0 ? -value : value, std::chars_format::scientific, 14);
    const std::string text(buffer, result.ptr);
    const auto ePos = text.find('e');
    d.digits = text.substr(0, 1) + text.substr(2, ePos - 2);
    d.pointPos = std::atoi(text.c_str() + ePos + 1) + 1;
    DropTrailingZeros(d.digits);
    return d;
}

void RoundToDigitCount(DecimalDigits& d, int keep)
{
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    const bool roundUp = keep >= 0 && d.digits[keep] >= '5';
    d.digits.resize(keep > 0 ? keep : 0);
    if (roundUp) {
        int i = static_cast<int>(d.digits.size()) - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.pointPos;
        }
    }
    DropTrailingZeros(d.digits);
    if (d.digits.empty())
        d.pointPos = 0;
}

char DigitAt(const DecimalDigits& d, int index)
{
    if (index < 0 || index >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[index];
}

}  // namespace tolvan::format::detail
