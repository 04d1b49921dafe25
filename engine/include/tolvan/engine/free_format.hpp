#pragma once
// Free-format reads of the engine: each read starts on a new line and takes the
// next value; values are separated by blanks, commas or line ends, empty lines are
// skipped, and the rest of the line that holds the value is ignored.

#include <string>
#include <vector>

namespace tolvan::engine {

class FreeFormatReader {
public:
    // lines: the file's lines (readTextLines); fileName names the file in reports.
    FreeFormatReader(const std::vector<std::string>& lines, std::string fileName, int firstLine = 1);

    // An integer: optional sign and digits, no decimal point, no exponent.
    // what names the value in a report ("the glandularity index").
    int readInteger(const std::string& what);
    // A real: an integer, or digits with a decimal point (which may come first),
    // optionally followed by an exponent (E or D, optional sign, digits); rounded
    // once to single precision.
    float readReal(const std::string& what);

    // The 1-based number of the line the next read starts on.
    int nextLine() const { return next_; }
    // The line that held the last value read.
    int lastLine() const { return last_; }
    // The text of the last value read.
    const std::string& lastToken() const { return token_; }

private:
    std::string nextToken(const std::string& what);

    const std::vector<std::string>& lines_;
    std::string fileName_;
    int next_;
    int last_ = 0;
    std::string token_;
};

}  // namespace tolvan::engine
