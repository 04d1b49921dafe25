/*
 * Reads free-format input, one value to a line, and turns it into an integer or a single-precision
 * real. nextToken takes the first value of the next line that is not blank and records its text
 * and line number. readInteger and readReal then test the spelling with hasNumberForm before the C
 * library converts it, since strtoll and strtof stop quietly at trailing text. The position moves
 * forward only, so values must be asked for in file order.
 */
#include "tolvan/engine/free_format.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/exchange/quoted_bytes.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tolvan::engine {

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks the form [sign] digits [. digits] [exponent]; integer forbids point and exponent.
bool hasNumberForm(const std::string& token, bool integer)
{
    std::size_t pos = 0;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-'))
        ++pos;
    bool digits = false;
    while (pos < token.size() && isDigit(token[pos])) {
        ++pos;
        digits = true;
    }
    // An integer must end right after its digits: "12" passes, "12.0" and "1E2" do not.
    if (integer)
        return digits && pos == token.size();
    if (pos < token.size() && token[pos] == '.') {
        ++pos;
        while (pos < token.size() && isDigit(token[pos])) {
            ++pos;
            digits = true;
        }
    }
    // Digits may stand on either side of the point, so "5." and ".5" pass, while a lone "." or
    // sign does not.
    if (!digits)
        return false;
    if (pos < token.size() && (token[pos] == 'E' || token[pos] == 'e' || token[pos] == 'D' || token[pos] == 'd')) {
        ++pos;
        if (pos < token.size() && (token[pos] == '+' || token[pos] == '-'))
            ++pos;
        const std::size_t start = pos;
        while (pos < token.size() && isDigit(token[pos]))
            ++pos;
        // Refuses "1E" and "1E+", which strtof would read as 1, leaving the rest.
        if (pos == start)
            return false;
    }
    return pos == token.size();
}

}  // namespace

FreeFormatReader::FreeFormatReader(const std::vector<std::string>& lines, std::string fileName, int firstLine)
    : lines_(lines), fileName_(std::move(fileName)), next_(firstLine)
{ }

// A call uses up the whole line: "5 7" gives 5, and the 7 is not read.
std::string FreeFormatReader::nextToken(const std::string& what)
{
    while (next_ <= static_cast<int>(lines_.size())) {
        const std::string& line = lines_[static_cast<std::size_t>(next_ - 1)];
        const int number = next_++;
        std::size_t start = 0;
        while (start < line.size() && isSeparator(line[start]))
            ++start;
        if (start == line.size())
            continue;  // an empty line holds no value
        std::size_t end = start;
        while (end < line.size() && !isSeparator(line[end]))
            ++end;
        // Set before the comma check so that its refusal, and those of the callers, name this
        // line.
        last_ = number;
        // A comma that ends the value must be followed by a blank or the line end:
        // "4,5" is refused (a decimal comma read as 4 and 5 would silently run 4),
        // not read as 4. The refusal quotes the value up to the next blank.
        if (end < line.size() && line[end] == ',' && end + 1 < line.size() && line[end + 1] != ' ' &&
            line[end + 1] != '\t') {
            std::size_t stop = end;
            while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t')
                ++stop;
            token_ = line.substr(start, stop - start);
            throw InputError(fileName_, last_,
                             what + " " + tolvan::exchange::quotedForMessage(token_) +
                                 " is not a number: a comma directly after a value must be followed by a blank "
                                 "(write a decimal point, not a comma)");
        }
        token_ = line.substr(start, end - start);
        return token_;
    }
    throw InputError(fileName_, next_, "the file ends before " + what);
}

int FreeFormatReader::readInteger(const std::string& what)
{
    const std::string token = nextToken(what);
    if (!hasNumberForm(token, true))
        throw InputError(fileName_, last_,
                         what + " " + tolvan::exchange::quotedForMessage(token) + " is not an integer");
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    // strtoll clamps an overflowing value to the long long limits, so the range test catches that
    // too. The length limit leaves room for -2147483648, which has 11 characters, and refuses
    // longer zero-padded forms.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min() || token.size() > 12)
        throw InputError(fileName_, last_, what + " " + tolvan::exchange::quotedForMessage(token) + " is out of range");
    return static_cast<int>(value);
}

float FreeFormatReader::readReal(const std::string& what)
{
    std::string token = nextToken(what);
    if (!hasNumberForm(token, false))
        throw InputError(fileName_, last_, what + " " + tolvan::exchange::quotedForMessage(token) + " is not a number");
    // strtof knows only E as the exponent letter; 1.5D2 becomes 1.5E2 and gives 150.
    for (char& c : token)
        if (c == 'D' || c == 'd')
            c = 'E';
    const float value = std::strtof(token.c_str(), nullptr);
    // Overflow such as 1E39 comes back as infinity. A value too small for a float is not refused.
    if (std::isinf(value))
        throw InputError(fileName_, last_, what + " " + tolvan::exchange::quotedForMessage(token) + " is out of range");
    return value;
}

}  // namespace tolvan::engine
