#pragma once
// One row of the audit: one exposure event, what the unit recorded, what the audit used,
// the unit's dose and the system's.

#include "tolvan/audit/exposure_key.hpp"
#include "tolvan/audit/row_status.hpp"

#include <optional>
#include <string>

namespace tolvan::audit {

struct AuditRow {
    std::string fileHash;      // short hash of the file's path and SOP instance UID
    std::string relativePath;  // only written with --show-paths
    std::string examHash;      // short hash of the study instance UID
    std::string eventUid;
    std::string matchedBy;
    std::string date, time;
    std::string device;  // manufacturer, model and serial number
    std::string laterality, view;
    std::string eventType;  // "stationary", "rotational", "tomosynthesis"
    std::optional<double> kv;
    std::string target;
    std::string filters;  // "RHODIUM 0.05 mm", "; " between filters
    bool filterAssumed = false;
    std::optional<double> thicknessRecordedMm;
    std::optional<int> thicknessUsedMm;
    std::optional<double> forceN;
    std::optional<double> sidMm;
    std::optional<double> gapMm;
    std::string gapOrigin;  // "recorded" (SID - DistanceSourceToPatient) or "assumed"
    std::optional<double> kermaRecordedMGy, kermaUsedMGy;
    std::string kermaSource;
    std::optional<double> hvlRecordedMm, hvlComputedMm;
    std::optional<int> glandularPercent;
    std::string glandularOrigin;
    std::optional<double> percentFibroglandular;  // listed, not used
    std::optional<double> unitAgdMGy;
    std::string unitAgdSource;
    std::optional<double> dosePerKerma, dosePerKermaStderr;  // the computed factor
    std::optional<double> systemAgdMGy, systemAgdStderrMGy;
    // The tomosynthesis sweep or the angled tube of a stereo view, as computed.
    std::optional<int> projections;
    std::optional<double> sweepDeg;  // the whole angular range, first to last projection
    std::optional<double> tubeAngleDeg;
    std::string sweepOrigin;
    std::optional<double> ratio;    // system / unit
    bool contrastEnhanced = false;  // one exposure of a contrast-enhanced pair
    RowStatus outcome = RowStatus::ToCompute;
    std::string status;              // "computed" or why not, for the user
    std::string note;                // what the audit assumed or changed, and the calculator's note
    std::optional<ExposureKey> key;  // set when the exposure is to be computed
    // The beam as modelled, where Key's is matched to the unit's HVL: its figures beside.
    std::optional<ExposureKey> modelledKey;
    std::optional<double> hvlModelledMm, systemAgdModelledMGy, ratioModelled;

    void setStatus(RowStatus kind, std::string text)
    {
        outcome = kind;
        status = std::move(text);
    }
    void addNote(const std::string& text)
    {
        if (!text.empty())
            note += (note.empty() ? "" : "; ") + text;
    }
    std::string patientName, patientId, patientBirthDate;
};

// A tomosynthesis sweep (recorded as such or as a rotational acquisition), not a 2D exposure.
inline bool isTomosynthesis(const AuditRow& row)
{
    return row.eventType == "tomosynthesis" || row.eventType == "rotational";
}

}  // namespace tolvan::audit
