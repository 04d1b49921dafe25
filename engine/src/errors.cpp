/*
 * Builds the text of an input error and keeps its parts for separate use.
 */
#include "tolvan/engine/errors.hpp"

namespace tolvan::engine {

namespace {
std::string composeReport(const std::string& fileName, int line, const std::string& problem)
{
    std::string report = fileName;
    // A line number of 0 or less means that no line applies and is left out.
    if (line > 0) {
        report.append(", line ");
        report.append(std::to_string(line));
    }
    report.append(": ");
    report.append(problem);
    return report;
}
}  // namespace

// The base class is initialised first, so the report is composed before the strings are moved.
InputError::InputError(std::string fileName, int line, std::string problem)
    : std::runtime_error(composeReport(fileName, line, problem)),
      fileName_(std::move(fileName)),
      line_(line),
      problem_(std::move(problem))
{ }

}  // namespace tolvan::engine
