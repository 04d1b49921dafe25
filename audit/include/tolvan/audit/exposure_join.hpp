#pragma once
// One exposure, one row: the images and the report event that describe one irradiation
// are joined by the Irradiation Event UID (image (0008,3010), report (113769, DCM)); the
// for-processing and for-presentation images of an exposure collapse into it; records
// without an event UID are joined by device, date and time, laterality and view, and
// flagged as matched that way.

#include "tolvan/audit/recorded_exposure.hpp"

#include <string>
#include <vector>

namespace tolvan::audit {

// A record with the file it came from.
struct LocatedRecord {
    RecordedExposure record;
    std::string fileHash;      // short hash of the file's path and SOP instance UID
    std::string relativePath;  // to the audited root
};

struct JoinedExposure {
    std::vector<LocatedRecord> images;
    std::vector<LocatedRecord> reports;  // normally one event
    std::string matchedBy;               // "event UID", "device, time, laterality, view" or "" (one record)
    // The report's values where it has them, else the image's; kermaFromReport and
    // agdFromReport say which.
    RecordedExposure merged;
    bool kermaFromReport = false;
    bool agdFromReport = false;
    // The record the row names: the for-presentation image, else the first image, else the report.
    const LocatedRecord& first() const;
};

std::vector<JoinedExposure> joinExposures(std::vector<LocatedRecord> records);

}  // namespace tolvan::audit
