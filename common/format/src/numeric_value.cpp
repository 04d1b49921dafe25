#include "tolvan/format/numeric_value.hpp"

#include <charconv>
#include <cctype>
#include <limits>
#include <string>
#include <system_error>

namespace tolvan::format {

namespace {

bool IsIgnored(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the longest leading decimal number of `s` (0 when there is none),
// with its decimal order of magnitude, used when the value is out of range.
struct NumberSpan {
    std::size_t length = 0;
    long magnitude = 0;
};

NumberSpan LeadingNumber(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    long integerDigits = 0;  // significant digits before the point
    long leadingZeros = 0;   // zeros after the point before the first non-zero
    bool seenNonZero = false;
    bool anyDigit = false;
    while (i < s.size() && IsDigit(s[i])) {
        if (s[i] != '0')
            seenNonZero = true;
        if (seenNonZero)
            ++integerDigits;
        anyDigit = true;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1;
        while (j < s.size() && IsDigit(s[j])) {
            if (s[j] != '0')
                seenNonZero = true;
            if (!seenNonZero)
                ++leadingZeros;
            anyDigit = true;
            ++j;
        }
        if (anyDigit)
            i = j;
    }
    if (!anyDigit)
        return {};
    long exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            negative = s[j++] == '-';
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) {
                if (exponent < 100000)
                    exponent = exponent * 10 + (s[j] - '0');
                ++j;
            }
            if (negative)
                exponent = -exponent;
            i = j;
        }
    }
    return {i, (integerDigits > 0 ? integerDigits : -leadingZeros) + exponent};
}

}  // namespace

double NumericValue(std::string_view text)
{
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (!IsIgnored(c))
            s += c;
    }
    const NumberSpan span = LeadingNumber(s);
    if (span.length == 0)
        return 0.0;

    const bool negative = s[0] == '-';
    const std::size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    double value = 0.0;
    const auto result = std::from_chars(s.data() + start, s.data() + span.length, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = span.magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace tolvan::format
