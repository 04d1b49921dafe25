#pragma once
// report.html: the audit at a glance, one self-contained page (styles and pictures inside,
// nothing fetched): per device the count and the system/unit ratio, the pictures with the
// reference levels, the statuses and the assumptions the audit made.

#include "tolvan/audit/audit_plots.hpp"
#include "tolvan/audit/audit_run.hpp"
#include "tolvan/audit/reference_levels.hpp"

#include <string>
#include <vector>

namespace tolvan::audit {

std::string reportHtml(const AuditResult& result, const std::vector<ReferenceLevel>& levels,
                       const ReportPictures& pictures);

// `text` with &, <, >, " and ' as HTML character references.
std::string htmlEscaped(const std::string& text);

}  // namespace tolvan::audit
