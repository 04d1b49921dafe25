#pragma once
// DICOM test files of made-up people, written with DCMTK's API: a mammogram's header
// (with a few bytes of pixel data) and an X-ray radiation dose report. Each field is
// written only when it is set, so a test can leave out what a unit leaves out.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::audit::testing {

struct FilterFixture {
    std::string material;  // a defined term ("RHODIUM") or, in a report, a code meaning ("Rhodium or Rhodium compound")
    std::optional<double> minMm, maxMm;
};

// One pulse (a report's repeated KVP, X-Ray Tube Current and Pulse Width items) or one
// source position (an item of an image's X-Ray 3D Acquisition Sequence).
struct PulseFixture {
    std::optional<double> kv, tubeCurrentMa, widthMs;
};

// An image's X-Ray 3D Acquisition Sequence: the sweep on its first item, a beam per item.
struct AcquisitionFixture {
    std::optional<double> arcDeg, startAngleDeg, incrementDeg;
    std::vector<PulseFixture> items;
};

struct MammogramFixture {
    std::string sopClass = "1.2.840.10008.5.1.4.1.1.1.2";  // digital mammography, for presentation
    std::string sop = "1.2.826.0.1.3680043.10.1.1";
    std::string study = "1.2.826.0.1.3680043.10.1.100";
    std::string eventUid = "1.2.826.0.1.3680043.10.1.1000";
    std::string intent = "FOR PRESENTATION";
    std::string manufacturer = "Acme Imaging", model = "Mammo 1", serial = "SN-0001";
    std::string date = "20260105", time = "101500";
    std::string laterality = "L", view = "CC";
    std::string imageType = "ORIGINAL\\PRIMARY";
    std::optional<double> kv = 29;
    std::string target = "TUNGSTEN";
    std::vector<FilterFixture> filters{{"RHODIUM", 0.05, 0.05}};
    std::optional<double> thicknessMm = 53, forceN = 110, sidMm = 650, sourceToPatientMm = 630;
    std::optional<double> entranceDoseMGy = 5.0, organDoseDGy = 0.012, hvlMm = 0.5;
    std::string comment;
    std::string qualityControl;  // QualityControlImage, "YES" for a QC image
    std::string protocol;        // ProtocolName
    std::optional<double> primaryAngleDeg, detectorAngleDeg;
    std::optional<AcquisitionFixture> acquisition;
    std::string patientName = "Testperson^Erika", patientId = "TEST-0001", birthDate = "19600101";
};

struct ReportEventFixture {
    std::string eventUid = "1.2.826.0.1.3680043.10.1.1000";
    std::string dateTime = "20260105101500";
    bool rotational = false;
    std::string laterality = "L";  // written as an SRT code unless lateralityScheme says SCT
    std::string lateralityScheme = "SRT";
    std::string viewCode = "R-10242", viewMeaning = "cranio-caudal";
    std::optional<double> kv = 29;
    std::string targetMeaning = "Tungsten or Tungsten compound";  // coded with its SRT code
    std::vector<FilterFixture> filters{{"Rhodium or Rhodium compound", 0.05, 0.05}};
    std::optional<double> thicknessMm = 53;
    std::optional<double> entranceExposureMGy = 4.0;
    std::string referencePointCode = "113865";  // "" with referencePointText for a text
    std::string referencePointText;
    std::optional<double> sourceToReferenceMm;
    std::optional<double> sidMm = 650;
    std::optional<double> agdMGy = 1.25, hvlMm = 0.5;
    std::optional<double> percentFibroglandular;
    // Per pulse, instead of the one KVP item; the sweep; the acquisition protocol.
    std::vector<PulseFixture> pulses;
    std::optional<double> primaryAngleDeg, endAngleDeg;
    std::optional<int> numberOfPulses;
    std::string protocol;
};

struct AccumulatedFixture {
    std::string laterality;
    double agdMGy = 0;
    // "SRT" (G-A101 Left), "SCT" (7771000), "BREAST" (T-04030 Left breast), "BOTH" (both breasts)
    std::string scheme = "SRT";
};

struct ReportFixture {
    std::string sop = "1.2.826.0.1.3680043.10.1.9";
    std::string study = "1.2.826.0.1.3680043.10.1.100";
    std::string manufacturer = "Acme Imaging", model = "Mammo 1", serial = "SN-0001";
    std::vector<ReportEventFixture> events{ReportEventFixture{}};
    std::vector<AccumulatedFixture> accumulated;
    std::string patientName = "Testperson^Erika", patientId = "TEST-0001", birthDate = "19600101";
};

void writeMammogram(const std::filesystem::path& file, const MammogramFixture& fixture);
void writeDoseReport(const std::filesystem::path& file, const ReportFixture& fixture);

}  // namespace tolvan::audit::testing
