#pragma once
// Dose reference levels by compressed breast thickness: the European guidelines' acceptable
// and achievable levels for the standard breasts, and a user's own levels from a CSV file.

#include "tolvan/audit/audit_row.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvan::audit {

struct ReferenceLevel {
    enum class Applies { TwoDimensional, Tomosynthesis };

    std::string name;                               // "acceptable", "achievable", a user's name
    Applies to = Applies::TwoDimensional;           // which exposures it is compared with
    std::vector<std::pair<double, double>> points;  // (thickness mm, AGD mGy), thickness increasing

    // Linear between the tabulated thicknesses; none outside them.
    std::optional<double> at(double thicknessMm) const;
};

// The acceptable and achievable levels of the European guidelines (4th edition, 2006) at the
// thicknesses of the standard breasts that 20-70 mm of PMMA stand for (21-90 mm).
std::vector<ReferenceLevel> europeanGuidelineLevels();

// A CSV file of lines `level,thickness_mm,agd_mGy[,exposure]` (exposure: `2d`, the default,
// or `tomosynthesis`), after a header line; `#` starts a comment line. Each level needs at
// least two thicknesses, strictly increasing. Throws std::runtime_error naming the file, the
// line and the field.
std::vector<ReferenceLevel> readReferenceLevels(const std::filesystem::path& file);

// Whether the system's AGD of a computed exposure lies above the level at its compressed
// thickness; none where the level does not apply (another kind of exposure, a thickness
// outside the level's table, nothing computed).
std::optional<bool> aboveLevel(const AuditRow& row, const ReferenceLevel& level);

}  // namespace tolvan::audit
