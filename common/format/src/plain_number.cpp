#include "tolvan/format/plain_number.hpp"

#include <cmath>

#include "decimal_digits.hpp"

namespace tolvan::format {

namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "x" + string.
std::string PositionalText(const detail::DecimalDigits& d)
{
    const int count = static_cast<int>(d.digits.size());
    std::string text;
    if (d.pointPos <= 0) {
        text.append(1, '.').append(-d.pointPos, '0').append(d.digits);
    } else if (d.pointPos >= count) {
        text.append(d.digits).append(d.pointPos - count, '0');
    } else {
        text.append(d.digits, 0, d.pointPos).append(1, '.').append(d.digits, d.pointPos);
    }
    return text;
}

std::string ExponentText(const detail::DecimalDigits& d, int exponent)
{
    std::string text(d.digits, 0, 1);
    if (d.digits.size() > 1)
        text.append(1, '.').append(d.digits, 1);
    const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    text.append(exponent < 0 ? "E-" : "E+");
    if (digits.size() < 2)
        text.append(1, '0');
    return text.append(digits);
}

}  // namespace

std::string PlainNumber(double value)
{
    if (std::isnan(value))
        return " NaN ";
    if (std::isinf(value))
        return value < 0.0 ? "-Infinity " : " Infinity ";
    const detail::DecimalDigits d = detail::ToDecimalDigits(value);
    if (d.digits.empty())
        return " 0 ";
    const int exponent = d.pointPos - 1;
    const bool useExponent = exponent < -4 || exponent >= 15;
    std::string text(1, d.negative ? '-' : ' ');
    text.append(useExponent ? ExponentText(d, exponent) : PositionalText(d));
    return text.append(1, ' ');
}

}  // namespace tolvan::format
