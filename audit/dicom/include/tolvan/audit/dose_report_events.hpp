#pragma once
// The irradiation events of an X-ray radiation dose report (the projection X-ray dose
// report: one "Irradiation Event X-Ray Data" container per event) and its accumulated
// average glandular dose per breast.

#include "tolvan/audit/recorded_exposure.hpp"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"

namespace tolvan::audit {

// Whether the document's title is (113701, DCM) "X-Ray Radiation Dose Report".
bool isDoseReport(DcmItem& dataset);

// Appends one RecordedExposure per event and the accumulated doses to `reading`; a
// document the SR reader refuses even with its lenient flags makes it Unreadable.
void readDoseReport(DcmItem& dataset, bool patientIdentification, FileReading& reading);

}  // namespace tolvan::audit
