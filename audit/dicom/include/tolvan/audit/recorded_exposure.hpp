#pragma once
// What one DICOM file records about the irradiation events it describes: a mammogram's
// header describes one event, a radiation dose report one container per event. Values
// are as recorded (units converted to mm, kV, mGy); nothing is assumed here.

#include <optional>
#include <string>
#include <vector>

namespace tolvan::audit {

enum class RecordSource { Image, Report };

struct RecordedFilter {
    std::string material;  // "MOLYBDENUM", "RHODIUM", "SILVER", "ALUMINUM", ... or the text
    std::optional<double> thicknessMinMm;
    std::optional<double> thicknessMaxMm;
};

// Where a recorded kerma was taken.
enum class KermaReference {
    None,            // no kerma recorded
    UpperSurface,    // the image's EntranceDoseInmGy: incident air kerma at this breast's upper surface
    Breast42mm,      // (113865, DCM) "Entrance exposure to a 4.2 cm breast thickness"
    Unknown,         // a reference point the audit cannot place; referencePointText names it
    PatientSurface,  // (113964, DCM) "At Surface of Patient": the upper surface of this breast
};

// One pulse of an exposure, as a report or a tomosynthesis image lists them (any value
// may be missing).
struct RecordedPulse {
    std::optional<double> kv;
    std::optional<double> tubeCurrentMa;
    std::optional<double> widthMs;
};

// The tube's sweep of a tomosynthesis exposure, as far as the unit records it.
struct RecordedSweep {
    std::optional<double> startAngleDeg;  // Positioner Primary Angle with End Angle, or the scan start
    std::optional<double> endAngleDeg;    // Positioner Primary End Angle (113739, DCM)
    std::optional<double> arcDeg;         // Primary Positioner Scan Arc (0018,9508)
    std::optional<double> incrementDeg;   // Primary Positioner Increment (0018,9514)
    std::optional<int> pulses;            // Number of Pulses (113768, DCM): the projections
    int acquisitionItems = 0;             // items of the X-Ray 3D Acquisition Sequence (0018,9507)
};

struct RecordedExposure {
    RecordSource source = RecordSource::Image;
    // Identification (never the patient's).
    std::string sopInstanceUid, studyInstanceUid, eventUid;
    std::string manufacturer, model, serialNumber, stationName;
    std::string date, time;      // YYYYMMDD, HHMMSS(.ffffff)
    std::string laterality;      // R, L, B or as recorded
    std::string view;            // CC, MLO, ML, LM, XCCL ... or as recorded
    std::string imageIntent;     // FOR PRESENTATION, FOR PROCESSING (images)
    bool tomosynthesis = false;  // a breast tomosynthesis image or projection
    bool rotational = false;     // a report's rotational irradiation event
    bool synthesized2D = false;  // a 2D image computed from a sweep: no exposure of its own
    // A quality-control image (QualityControlImage YES), or a protocol or view that names a
    // test, a flat field or a phantom: notBreastReason says which.
    std::string notBreastReason;
    std::string protocol;  // Acquisition Protocol (125203, DCM), ProtocolName or the acquisition protocol name
    // The beam.
    std::optional<double> kv;
    std::vector<RecordedPulse> pulses;  // where the unit lists its pulses (two KVP items, ...)
    std::string target;                 // as the filters' materials
    std::vector<RecordedFilter> filters;
    std::optional<double> hvlMm;
    // Breast and geometry.
    std::optional<double> thicknessMm;
    std::optional<double> forceN;
    std::optional<double> sidMm;                // source to detector
    std::optional<double> sourceToSupportMm;    // DistanceSourceToPatient: to the breast support
    std::optional<double> sourceToReferenceMm;  // (113737, DCM) d_RP
    std::optional<double> primaryAngleDeg;      // the C-arm's view angle, or the start of a sweep
    std::optional<double> detectorAngleDeg;     // DetectorPrimaryAngle: the tube's angle is the difference
    RecordedSweep sweep;
    // Dose.
    std::optional<double> kermaMGy;
    KermaReference kermaAt = KermaReference::None;
    std::string referencePointText;
    std::optional<double> unitAgdMGy;             // the unit's AGD, mGy (organDose dGy x 100)
    std::string doseComment;                      // CommentsOnRadiationDose, as recorded
    std::optional<double> percentFibroglandular;  // a share of dense area or volume, listed only
    // Patient identification, read only when asked for.
    std::string patientName, patientId, patientBirthDate;
};

// The accumulated AGD of one breast as a dose report gives it.
struct AccumulatedDose {
    std::string studyInstanceUid;
    std::string laterality;
    double agdMGy = 0.0;
};

// What reading one file gave.
struct FileReading {
    enum class Outcome { Read, NotDicom, Unreadable, NotMammography };
    Outcome result = Outcome::Read;
    std::string reason;  // for NotDicom, Unreadable, NotMammography: the reader's reason
    std::vector<RecordedExposure> exposures;
    std::vector<AccumulatedDose> accumulated;
};

}  // namespace tolvan::audit
