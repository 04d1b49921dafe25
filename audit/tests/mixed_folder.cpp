#include "mixed_folder.hpp"

#include "fixture_files.hpp"

#include <cmath>
#include <fstream>
#include <iterator>

namespace tolvan::audit::testing {
namespace {

std::string uidEndingIn(const std::string& tail)
{
    return "1.2.826.0.1.3680043.10.2." + tail;
}

}  // namespace

void writeMixedFolder(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path exams = root / exportFolderName;
    fs::create_directories(exams / "exam1");
    fs::create_directories(exams / "exam2");

    // Exam 1: left CC, its for-processing twin and its report event (joined by event UID).
    MammogramFixture leftCc;
    leftCc.sop = uidEndingIn("1.1");
    leftCc.study = uidEndingIn("100");
    leftCc.eventUid = uidEndingIn("1000.1");
    leftCc.thicknessMm = 45.4;
    leftCc.comment = "80 %";
    leftCc.organDoseDGy = 0.011;
    writeMammogram(exams / "exam1" / "left-cc.dcm", leftCc);
    MammogramFixture leftCcRaw = leftCc;
    leftCcRaw.sop = uidEndingIn("1.2");
    leftCcRaw.sopClass = "1.2.840.10008.5.1.4.1.1.1.2.1";
    leftCcRaw.intent = "FOR PROCESSING";
    writeMammogram(exams / "exam1" / "left-cc-raw.dcm", leftCcRaw);
    // Left MLO without event UIDs: joined with its report event by device, time, side, view.
    MammogramFixture leftMlo = leftCc;
    leftMlo.sop = uidEndingIn("1.3");
    leftMlo.eventUid = "";
    leftMlo.view = "MLO";
    leftMlo.time = "101700";
    leftMlo.thicknessMm = 48;
    writeMammogram(exams / "exam1" / "left-mlo.dcm", leftMlo);
    // Right CC: a test exposure.
    MammogramFixture rightCc = leftCc;
    rightCc.sop = uidEndingIn("1.4");
    rightCc.eventUid = uidEndingIn("1000.4");
    rightCc.laterality = "R";
    rightCc.time = "101900";
    rightCc.entranceDoseMGy = 0;
    writeMammogram(exams / "exam1" / "right-cc.dcm", rightCc);

    ReportFixture report;
    report.sop = uidEndingIn("1.9");
    report.study = uidEndingIn("100");
    report.events.clear();
    ReportEventFixture cc;
    cc.eventUid = leftCc.eventUid;
    cc.thicknessMm = 45.4;
    cc.entranceExposureMGy = 3.6;
    cc.sourceToReferenceMm = 588;
    cc.agdMGy = 1.2;
    report.events.push_back(cc);
    ReportEventFixture mlo = cc;
    mlo.eventUid = "";
    mlo.dateTime = "20260105101700";
    mlo.viewCode = "R-10226";
    mlo.viewMeaning = "medio-lateral oblique";
    mlo.thicknessMm = 48;
    mlo.sourceToReferenceMm.reset();  // corrected by SID and gap
    mlo.agdMGy = 1.3;
    report.events.push_back(mlo);
    ReportEventFixture rotational = cc;
    rotational.eventUid = uidEndingIn("1000.5");
    rotational.dateTime = "20260105102100";
    rotational.rotational = true;
    rotational.laterality = "R";
    rotational.lateralityScheme = "SCT";
    rotational.agdMGy = 1.9;
    report.events.push_back(rotational);
    report.accumulated = {{"L", 2.5}, {"R", 1.9}};
    writeDoseReport(exams / "exam1" / "dose-report.dcm", report);

    // Exam 2: one image per remaining status.
    const auto image = [&](const std::string& name, const std::string& tail, auto change) {
        MammogramFixture f;
        f.sop = uidEndingIn("2." + tail);
        f.study = uidEndingIn("200");
        f.eventUid = uidEndingIn("2000." + tail);
        f.time = "11" + tail + "00";
        f.thicknessMm = 42;
        change(f);
        writeMammogram(exams / "exam2" / name, f);
    };
    image("rhodium-target.dcm", "10", [](MammogramFixture& f) { f.target = "RHODIUM"; });
    image("thick.dcm", "11", [](MammogramFixture& f) { f.thicknessMm = 128; });
    image("tomosynthesis.dcm", "12", [](MammogramFixture& f) { f.sopClass = "1.2.840.10008.5.1.4.1.1.13.1.3"; });
    image("no-kvp.dcm", "13", [](MammogramFixture& f) { f.kv.reset(); });
    image("silver.dcm", "14", [](MammogramFixture& f) { f.filters = {{"SILVER", 0.05, 0.05}}; });
    image("molybdenum.dcm", "15", [](MammogramFixture& f) {
        f.target = "MOLYBDENUM";
        f.filters = {{"MOLYBDENUM", {}, {}}};  // the thickness assumed
        f.kv = 28;
        f.thicknessMm = 38.6;
        f.laterality = "R";
        f.view = "MLO";
    });
    ReportFixture unknown;
    unknown.sop = uidEndingIn("2.9");
    unknown.study = uidEndingIn("200");
    unknown.events.front().eventUid = uidEndingIn("2000.16");
    unknown.events.front().referencePointCode = "";
    unknown.events.front().referencePointText = "Tube output at 1 m";
    writeDoseReport(exams / "exam2" / "report-unknown-reference.dcm", unknown);

    // Not DICOM, and a DICOM file cut short.
    std::ofstream(exams / "notes.txt") << "exported 2026-01-05\n";
    std::ifstream whole(exams / "exam1" / "left-cc.dcm", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(exams / "exam2" / "truncated.dcm", std::ios::binary) << bytes.substr(0, 300);
}

void writeDistinctExposures(const std::filesystem::path& folder, int count)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        MammogramFixture f;
        f.sop = uidEndingIn("3." + std::to_string(i));
        f.study = uidEndingIn("300." + std::to_string(i / 4));
        f.eventUid = uidEndingIn("3000." + std::to_string(i));
        f.target = i % 2 ? "TUNGSTEN" : "MOLYBDENUM";
        f.filters = {{i % 2 ? "RHODIUM" : "MOLYBDENUM", i % 2 ? 0.05 : 0.03, i % 2 ? 0.05 : 0.03}};
        f.thicknessMm = 20 + (i * 7) % 71;
        f.kv = 25 + (i / 2) % 4 + static_cast<int>(*f.thicknessMm) / 20;
        f.laterality.assign(1, i % 4 < 2 ? 'L' : 'R');
        f.view = i % 2 ? "MLO" : "CC";
        // Made-up doses that grow with the thickness as real ones do.
        const double t = *f.thicknessMm;
        f.entranceDoseMGy = 3.0 * std::exp(0.025 * (t - 20));
        f.organDoseDGy = *f.entranceDoseMGy * (0.38 - 0.0035 * (t - 20)) * (i % 2 ? 1.3 : 0.85) / 100;
        f.serial = i % 3 ? "SN-0001" : "SN-0002";
        writeMammogram(folder / ("exposure-" + std::to_string(i) + ".dcm"), f);
    }
}

}  // namespace tolvan::audit::testing
