#include "tolvan/audit/reference_levels.hpp"

#include "tolvan/format/whole_file.hpp"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tolvan::audit {
namespace {

// European guidelines for quality assurance in breast cancer screening and diagnosis, 4th
// edition (European Commission, 2006), §2a.2.5.1, the table of limiting values of the mean
// glandular dose: PMMA 20, 30, 40, 45, 50, 60, 70 mm simulate standard breasts 21, 32, 45, 53,
// 60, 75, 90 mm thick.
constexpr double standardBreastMm[] = {21, 32, 45, 53, 60, 75, 90};
constexpr double acceptableMGy[] = {1.0, 1.5, 2.0, 2.5, 3.0, 4.5, 6.5};
constexpr double achievableMGy[] = {0.6, 1.0, 1.6, 2.0, 2.4, 3.6, 5.1};

ReferenceLevel tabulated(const std::string& name, const double (&agd)[7])
{
    ReferenceLevel level{name, ReferenceLevel::Applies::TwoDimensional, {}};
    for (int i = 0; i < 7; ++i)
        level.points.emplace_back(standardBreastMm[i], agd[i]);
    return level;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        const auto first = field.find_first_not_of(" \t");
        const auto last = field.find_last_not_of(" \t");
        fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    return fields;
}

}  // namespace

std::optional<double> ReferenceLevel::at(double thicknessMm) const
{
    if (points.size() < 2 || !(thicknessMm >= points.front().first && thicknessMm <= points.back().first))
        return std::nullopt;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& [t0, d0] = points[i - 1];
        const auto& [t1, d1] = points[i];
        if (thicknessMm <= t1)
            return d0 + (d1 - d0) * (thicknessMm - t0) / (t1 - t0);
    }
    return points.back().second;
}

std::optional<bool> aboveLevel(const AuditRow& row, const ReferenceLevel& level)
{
    const bool tomosynthesis = isTomosynthesis(row);
    if (!row.systemAgdMGy || !row.thicknessRecordedMm ||
        tomosynthesis != (level.to == ReferenceLevel::Applies::Tomosynthesis)) {
        return std::nullopt;
    }
    const std::optional<double> agd = level.at(*row.thicknessRecordedMm);
    if (!agd)
        return std::nullopt;
    return *row.systemAgdMGy > *agd;
}

std::vector<ReferenceLevel> europeanGuidelineLevels()
{
    return {tabulated("acceptable", acceptableMGy), tabulated("achievable", achievableMGy)};
}

std::vector<ReferenceLevel> readReferenceLevels(const std::filesystem::path& file)
{
    const std::string text = tolvan::format::ReadWholeFile(file);
    std::vector<ReferenceLevel> levels;
    std::map<std::string, std::size_t> byName;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    bool header = true;
    const auto fail = [&](const std::string& what) {
        return std::runtime_error(file.string() + ", line " + std::to_string(number) + ": " + what);
    };
    const auto numberField = [&](const std::string& field, int index, double low, double high) {
        char* end = nullptr;
        const double value = std::strtod(field.c_str(), &end);
        if (field.empty() || *end != '\0' || !std::isfinite(value) || value <= low || value > high) {
            throw fail("field " + std::to_string(index) + " (" + field + ") is not a number above " +
                       std::to_string(static_cast<int>(low)) + " and up to " + std::to_string(static_cast<int>(high)));
        }
        return value;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (header) {
            header = false;
            continue;
        }
        const std::vector<std::string> f = fields(line);
        if (f.size() < 3 || f.size() > 4)
            throw fail("3 or 4 fields are expected: level,thickness_mm,agd_mGy[,exposure]");
        if (f[0].empty())
            throw fail("field 1 (the level's name) is empty");
        const double thickness = numberField(f[1], 2, 0, 200);
        const double agd = numberField(f[2], 3, 0, 1000);
        ReferenceLevel::Applies applies = ReferenceLevel::Applies::TwoDimensional;
        if (f.size() == 4 && f[3] == "tomosynthesis")
            applies = ReferenceLevel::Applies::Tomosynthesis;
        else if (f.size() == 4 && f[3] != "2d" && !f[3].empty())
            throw fail("field 4 (" + f[3] + ") is neither 2d nor tomosynthesis");
        const auto [at, added] = byName.emplace(f[0], levels.size());
        if (added)
            levels.push_back({f[0], applies, {}});
        ReferenceLevel& level = levels[at->second];
        if (level.to != applies)
            throw fail("level " + f[0] + " is given for both 2d and tomosynthesis exposures");
        if (!level.points.empty() && thickness <= level.points.back().first)
            throw fail("the thicknesses of level " + f[0] + " do not increase");
        level.points.emplace_back(thickness, agd);
    }
    if (header)
        throw std::runtime_error(file.string() + ": no header line and no levels");
    for (const ReferenceLevel& level : levels) {
        if (level.points.size() < 2)
            throw std::runtime_error(file.string() + ": level " + level.name + " needs at least two thicknesses");
    }
    if (levels.empty())
        throw std::runtime_error(file.string() + ": no levels");
    return levels;
}

}  // namespace tolvan::audit
