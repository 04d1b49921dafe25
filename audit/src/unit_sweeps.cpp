#include "tolvan/audit/unit_sweeps.hpp"

#include "tolvan/format/whole_file.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tolvan::audit {
namespace {

std::string folded(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    std::string folded = text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::toupper(c); });
    return folded;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else if (c != '\r')
            fields.back().push_back(c);
    }
    return fields;
}

double numberField(const std::string& text, const std::string& where, double low, double high)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= low && value <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", low, high);
        throw std::runtime_error(where + " is not a number from " + range + ": " + text);
    }
    return value;
}

}  // namespace

std::vector<UnitSweepRow> readUnitSweeps(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file))
        return {};
    const std::string text = tolvan::format::ReadWholeFile(file);
    std::vector<UnitSweepRow> rows;
    std::size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string content = text.substr(start, end - start);
        start = end + 1;
        if (++line == 1 || folded(content).empty())
            continue;  // the field names
        const std::vector<std::string> f = fields(content);
        const std::string where = file.filename().string() + ", line " + std::to_string(line);
        if (f.size() != 6)
            throw std::runtime_error(where + ": 6 tab-separated fields expected");
        UnitSweepRow row;
        row.manufacturer = f[0];
        row.model = f[1];
        const double projections = numberField(f[2], where + ": projections", 1, 60);
        if (projections != static_cast<int>(projections))
            throw std::runtime_error(where + ": projections is not a whole number");
        row.sweep.projections = static_cast<int>(projections);
        // The table gives the half-angle: the projections lie from -arc to +arc.
        row.sweep.sweepDeg = 2 * numberField(f[3], where + ": arc_deg", 0, 60);
        row.sweep.source = f[0] + " " + f[1] + ", " + f[2] + " projections over +-" + f[3] + " deg (" + f[5] + ")";
        rows.push_back(row);
    }
    return rows;
}

std::optional<UnitSweep> findUnitSweep(const std::vector<UnitSweepRow>& rows, const std::string& manufacturer,
                                       const std::string& model)
{
    for (const UnitSweepRow& row : rows) {
        if (folded(row.manufacturer) == folded(manufacturer) && folded(row.model) == folded(model))
            return row.sweep;
    }
    return std::nullopt;
}

}  // namespace tolvan::audit
