#pragma once
// Fixed-field records: the column layouts of the engine's data and result files,
// given as field lists such as "(E9.3,10E13.4)". Iw is an integer in w columns;
// Fw.d and Ew.d are reals in w columns with d implied decimals; a count before a
// field repeats it.

#include <string>
#include <string_view>
#include <vector>

namespace tolvan::engine {

struct FieldSpec {
    char letter;   // 'I', 'F' or 'E'
    int width;     // columns
    int decimals;  // implied decimals on reading, digits after the point on writing
};

// A parsed field list. Throws std::invalid_argument for a malformed list
// (a programming error: the lists are constants of the code).
class FieldList {
public:
    explicit FieldList(std::string_view text);
    const std::vector<FieldSpec>& fields() const { return fields_; }
    std::size_t size() const { return fields_.size(); }

private:
    std::vector<FieldSpec> fields_;
};

// Reads one line by the list. Blanks inside a field are ignored and an all-blank
// field is zero; a field without a decimal point takes the implied decimals of its
// layout; a line shorter than its fields reads as if padded with blanks; columns
// after the last field are ignored. A real field is rounded once, from its decimal
// text, to single precision; the result holds it widened to double. An integer
// field holds the integer.
// Throws InputError(fileName, lineNumber, "field N is not a number") (or "is not an
// integer", "is out of range") for a field that is not a number of its kind.
std::vector<double> readFixedFields(std::string_view line, const FieldList& list, const std::string& fileName,
                                    int lineNumber);

// One field's text read by its layout into value; the status says whether it is a
// number of the field's kind.
enum class FieldStatus { ok, notANumber, notAnInteger, outOfRange };
FieldStatus parseFixedField(std::string_view text, const FieldSpec& spec, double& value);

// Writes value in Ew.d: a decimal point, d significant digits (the shortest decimal
// form of the float, rounded half up: 0.012345f gives .1235), the
// letter E, the exponent's sign and two exponent digits, right-aligned in w
// columns (".1234E+01" for 1.234 with d = 4). Zero is ".0000E+00". A value that
// does not fit is written as w asterisks.
std::string formatExponential(float value, int width, int decimals);

// Writes an integer right-aligned in w columns, padded with blanks; one that does
// not fit is written as w asterisks.
std::string formatInteger(long long value, int width);

}  // namespace tolvan::engine
