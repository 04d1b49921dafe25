#pragma once
// The dose-related attributes of a mammogram's header (digital mammography and breast
// projection and tomosynthesis images).

#include "tolvan/audit/recorded_exposure.hpp"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"

namespace tolvan::audit {

bool isMammogram(DcmItem& header);

// Organ dose is recorded in dGy and becomes mGy here; the entrance dose keeps mGy.
RecordedExposure readMammogramHeader(DcmItem& header, bool patientIdentification);

// "80 %", "Glandularity: 80%", "80" as the glandularity by weight a unit writes into
// CommentsOnRadiationDose; none for other texts, and for a "Percent Fibroglandular
// Tissue" (a share of dense area or volume, not a glandularity by weight).
std::optional<double> glandularityInComment(const std::string& comment);
// The per-cent of "Percent Fibroglandular Tissue ... 12 %" in a comment, if it names one.
std::optional<double> fibroglandularShareInComment(const std::string& comment);

}  // namespace tolvan::audit
