#pragma once
// One row of the audit: one exposure event, what the unit recorded, what the audit used,
// the unit's dose and the system's.

#include "tolvan/audit/exposure_key.hpp"
#include "tolvan/audit/row_status.hpp"

#include <optional>
#include <string>

namespace audit {

struct AuditRow {
    std::string FileHash;      // short hash of the file's path and SOP instance UID
    std::string RelativePath;  // only written with --show-paths
    std::string ExamHash;      // short hash of the study instance UID
    std::string EventUid;
    std::string MatchedBy;
    std::string Date, Time;
    std::string Device;  // manufacturer, model and serial number
    std::string Laterality, View;
    std::string EventType;  // "stationary", "rotational", "tomosynthesis"
    std::optional<double> Kv;
    std::string Target;
    std::string Filters;  // "RHODIUM 0.05 mm", "; " between filters
    bool FilterAssumed = false;
    std::optional<double> ThicknessRecordedMm;
    std::optional<int> ThicknessUsedMm;
    std::optional<double> ForceN;
    std::optional<double> SidMm;
    std::optional<double> GapMm;
    std::string GapOrigin;  // "recorded" (SID - DistanceSourceToPatient) or "assumed"
    std::optional<double> KermaRecordedMGy, KermaUsedMGy;
    std::string KermaSource;
    std::optional<double> HvlRecordedMm, HvlComputedMm;
    std::optional<int> GlandularPercent;
    std::string GlandularOrigin;
    std::optional<double> PercentFibroglandular;  // listed, not used
    std::optional<double> UnitAgdMGy;
    std::string UnitAgdSource;
    std::optional<double> DosePerKerma, DosePerKermaStderr;  // the computed factor
    std::optional<double> SystemAgdMGy, SystemAgdStderrMGy;
    // The tomosynthesis sweep or the angled tube of a stereo view, as computed.
    std::optional<int> Projections;
    std::optional<double> SweepDeg;  // the whole angular range, first to last projection
    std::optional<double> TubeAngleDeg;
    std::string SweepOrigin;
    std::optional<double> Ratio;    // system / unit
    bool ContrastEnhanced = false;  // one exposure of a contrast-enhanced pair
    RowStatus Outcome = RowStatus::ToCompute;
    std::string Status;              // "computed" or why not, for the user
    std::string Note;                // what the audit assumed or changed, and the calculator's note
    std::optional<ExposureKey> Key;  // set when the exposure is to be computed
    // The beam as modelled, where Key's is matched to the unit's HVL: its figures beside.
    std::optional<ExposureKey> ModelledKey;
    std::optional<double> HvlModelledMm, SystemAgdModelledMGy, RatioModelled;

    void SetStatus(RowStatus kind, std::string text)
    {
        Outcome = kind;
        Status = std::move(text);
    }
    void AddNote(const std::string& text)
    {
        if (!text.empty())
            Note += (Note.empty() ? "" : "; ") + text;
    }
    std::string PatientName, PatientId, PatientBirthDate;
};

// A tomosynthesis sweep (recorded as such or as a rotational acquisition), not a 2D exposure.
inline bool IsTomosynthesis(const AuditRow& row)
{
    return row.EventType == "tomosynthesis" || row.EventType == "rotational";
}

}  // namespace audit
