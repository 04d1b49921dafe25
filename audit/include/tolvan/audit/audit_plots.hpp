#pragma once
// The audit's pictures, drawn with Qt Gui on an image (no window): the AGD against the
// compressed thickness, the unit's and the system's, with the reference levels; the ratio
// system / unit; and for the report the same by device, tomosynthesis and 2D told apart.

#include "tolvan/audit/audit_row.hpp"
#include "tolvan/audit/reference_levels.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace tolvan::audit {

// Writes agd-vs-thickness.png and ratio-vs-thickness.png into `folder`, each whole through
// the atomic writer. Throws std::runtime_error when a picture cannot be written.
void writePlots(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels,
                const std::filesystem::path& folder);

// The report's pictures as PNG bytes: the system's AGD by device with the 2D levels drawn,
// and the ratio system / unit by device; circles for 2D exposures, triangles for tomosynthesis.
struct ReportPictures {
    std::string agdByDevice, ratioByDevice;
};
ReportPictures drawReportPictures(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels);

}  // namespace tolvan::audit
