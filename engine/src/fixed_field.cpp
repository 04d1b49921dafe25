/*
 * Reads and writes numbers in fixed-width columns as Fortran formats describe them. FieldList
 * expands a list such as (2I5,F8.3) into one entry per field, readFixedFields cuts a line by these
 * widths, and parseFixedField converts each piece and reports trouble as a status, which
 * readFixedFields turns into an InputError naming file, line and field. The two format functions
 * go the other way: they align to the right and fill the field with asterisks when the number does
 * not fit.
 */
#include "tolvan/engine/fixed_field.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/exchange/quoted_bytes.hpp"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace tolvan::engine {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads digits from pos on and leaves pos behind them. Returns -1 when there is none, which
// differs from a written 0.
int readCount(std::string_view text, std::size_t& pos)
{
    int value = 0;
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        value = value * 10 + (text[pos++] - '0');
    return pos == start ? -1 : value;
}

}  // namespace

// Expands repeat counts: (2I5,F8.3) gives I5, I5 and F8.3. The parentheses and the commas are
// optional, blanks are not accepted, and text after the closing parenthesis is ignored.
FieldList::FieldList(std::string_view text)
{
    std::size_t pos = 0;
    auto fail = [&] { throw std::invalid_argument("malformed field list " + std::string(text)); };
    if (pos < text.size() && text[pos] == '(')
        ++pos;
    while (pos < text.size() && text[pos] != ')') {
        // No count before the letter means one field.
        int repeat = readCount(text, pos);
        if (repeat < 0)
            repeat = 1;
        if (pos >= text.size())
            fail();
        const char letter = text[pos++];
        if (letter != 'I' && letter != 'F' && letter != 'E')
            fail();
        const int width = readCount(text, pos);
        // Rejects a missing width (-1) as well as a width of 0.
        if (width <= 0)
            fail();
        int decimals = 0;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            decimals = readCount(text, pos);
            if (decimals < 0)
                fail();
        }
        for (int i = 0; i < repeat; ++i)
            fields_.push_back({letter, width, decimals});
        if (pos < text.size() && text[pos] == ',')
            ++pos;
    }
}

FieldStatus parseFixedField(std::string_view text, const FieldSpec& spec, double& value)
{
    // Blanks are not significant anywhere in the field.
    std::string packed;
    packed.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t')
            packed.push_back(c);
    // Set before any return, so value is 0 whenever the status is not ok. A blank field counts as
    // a valid 0.
    value = 0.0;
    if (packed.empty())
        return FieldStatus::ok;

    std::size_t pos = 0;
    bool negative = false;
    if (packed[pos] == '+' || packed[pos] == '-')
        negative = packed[pos++] == '-';
    std::string digits;  // all mantissa digits, without the point
    int fractionDigits = 0;
    bool hasPoint = false;
    bool anyDigit = false;
    while (pos < packed.size() && (isDigit(packed[pos]) || packed[pos] == '.')) {
        if (packed[pos] == '.') {
            if (hasPoint)
                return FieldStatus::notANumber;
            hasPoint = true;
        } else {
            digits.push_back(packed[pos]);
            anyDigit = true;
            if (hasPoint)
                ++fractionDigits;
        }
        ++pos;
    }
    if (!anyDigit)
        return FieldStatus::notANumber;
    long exponent = 0;
    bool hasExponent = false;
    // Only E or e starts an exponent. Any other character stays unread and fails the test for
    // leftover text below.
    if (pos < packed.size() && (packed[pos] == 'E' || packed[pos] == 'e')) {
        hasExponent = true;
        ++pos;
        bool negativeExponent = false;
        if (pos < packed.size() && (packed[pos] == '+' || packed[pos] == '-'))
            negativeExponent = packed[pos++] == '-';
        const std::size_t start = pos;
        while (pos < packed.size() && isDigit(packed[pos])) {
            // Stops growing at six digits, so a long exponent cannot overflow; such a size is
            // already far outside the range of a float.
            if (exponent < 100000)
                exponent = exponent * 10 + (packed[pos] - '0');
            ++pos;
        }
        if (pos == start)
            return FieldStatus::notANumber;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (pos != packed.size())
        return FieldStatus::notANumber;

    // The decimals of the specification have no effect on an integer field.
    if (spec.letter == 'I') {
        if (hasPoint || hasExponent)
            return FieldStatus::notAnInteger;
        long long magnitude = 0;
        for (char d : digits) {
            magnitude = magnitude * 10 + (d - '0');
            // Tested after every digit, so magnitude cannot overflow however long the field is.
            // The limit applies before the sign, so -2147483648 is out of range too.
            if (magnitude > std::numeric_limits<int>::max())
                return FieldStatus::outOfRange;
        }
        value = static_cast<double>(negative ? -magnitude : magnitude);
        return FieldStatus::ok;
    }

    // A field without a decimal point: its last digits are the implied fraction.
    const long scale = hasPoint ? fractionDigits : spec.decimals;
    // Rebuilds the number as whole digits with an exponent. In an F6.2 field, 1234 becomes
    // 1234e-2, which is 12.34; 1.5 has its own point and becomes 15e-1, whatever the decimals say.
    std::string decimal = negative ? "-" : "";
    decimal += digits;
    decimal.push_back('e');
    decimal.append(std::to_string(exponent - scale));
    errno = 0;
    const float parsed = std::strtof(decimal.c_str(), nullptr);
    // Only overflow is an error; a number too small for a float becomes 0 or a denormal value and
    // is accepted.
    if (std::isinf(parsed))
        return FieldStatus::outOfRange;
    value = parsed;
    return FieldStatus::ok;
}

std::vector<double> readFixedFields(std::string_view line, const FieldList& list, const std::string& fileName,
                                    int lineNumber)
{
    std::vector<double> values(list.size(), 0.0);
    std::size_t column = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FieldSpec& spec = list.fields()[i];
        std::string_view text;
        // A line that ends early is no error: a field beyond its end is empty and reads as 0, and
        // one cut short is read from the characters present.
        if (column < line.size())
            text = line.substr(column, static_cast<std::size_t>(spec.width));
        column += static_cast<std::size_t>(spec.width);
        const FieldStatus status = parseFixedField(text, spec, values[i]);
        const std::string field = "field " + std::to_string(i + 1);
        // The field's text, escaped: a NUL or an escape sequence in the file must not
        // cut the report or reach the terminal.
        const std::string shown = " (" + tolvan::exchange::quotedForMessage(text) + ")";
        switch (status) {
        case FieldStatus::ok:
            break;
        case FieldStatus::notANumber:
            throw InputError(fileName, lineNumber, field + " is not a number" + shown);
        case FieldStatus::notAnInteger:
            throw InputError(fileName, lineNumber, field + " is not an integer" + shown);
        case FieldStatus::outOfRange:
            throw InputError(fileName, lineNumber, field + " is out of range" + shown);
        }
    }
    return values;
}

std::string formatExponential(float value, int width, int decimals)
{
    std::string body;
    // Zero has no leading digit to scale by, so its text is put together directly: .000E+00 for
    // three decimals.
    if (value == 0.0f || decimals <= 0) {
        body.assign(1, '.');
        body.append(static_cast<std::size_t>(std::max(decimals, 0)), '0');
        body.append("E+00");
        // A negative zero is written without a sign.
        if (std::signbit(value) && value != 0.0f)
            body = "-" + body;
    } else {
        // The shortest decimal form that identifies the single-precision value
        // (0.012345f is "1.2345e-02"), rounded half up to the digits shown.
        char shortest[64];
        const auto written =
            std::to_chars(shortest, shortest + sizeof shortest - 1, std::fabs(value), std::chars_format::scientific);
        *written.ptr = '\0';
        std::string digits;
        const char* p = shortest;
        for (; *p && *p != 'e'; ++p)
            if (isDigit(*p))
                digits.push_back(*p);
        // One digit more than shown is needed, because digits[decimals] decides the rounding.
        while (static_cast<int>(digits.size()) <= decimals)
            digits.push_back('0');
        // Moving the point before the first digit raises the exponent by one: 1.2345e-02 becomes
        // .12345E-01.
        int exponent = std::atoi(p + 1) + 1;  // for the form .ddd
        std::string shown = digits.substr(0, static_cast<std::size_t>(decimals));
        // The carry runs left through the nines. With three decimals 9.996 has the digits 9996:
        // 999 turns into 000, then into 100, and the exponent rises from 1 to 2, giving .100E+02.
        if (digits[static_cast<std::size_t>(decimals)] >= '5') {
            int i = decimals - 1;
            while (i >= 0 && shown[static_cast<std::size_t>(i)] == '9')
                shown[static_cast<std::size_t>(i--)] = '0';
            if (i < 0) {
                shown.pop_back();
                shown.insert(shown.begin(), '1');
                ++exponent;
            } else {
                ++shown[static_cast<std::size_t>(i)];
            }
        }
        std::string exponentText;
        const int magnitude = std::abs(exponent);
        char buffer[16];
        if (magnitude <= 99)
            std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+', magnitude);
        else
            std::snprintf(buffer, sizeof buffer, "%c%03d", exponent < 0 ? '-' : '+', magnitude);
        exponentText = buffer;
        body = (value < 0 ? "-." : ".") + shown + exponentText;
    }
    // A number that is too wide must not shift the columns after it, so the field keeps its width
    // and shows asterisks.
    if (static_cast<int>(body.size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
}

// A minus sign counts towards the width: -123 fits in 4 columns and gives *** in 3.
std::string formatInteger(long long value, int width)
{
    const std::string body = std::to_string(value);
    if (static_cast<int>(body.size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
}

}  // namespace tolvan::engine
