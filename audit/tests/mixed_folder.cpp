#include "mixed_folder.hpp"

#include "fixture_files.hpp"

#include <cmath>
#include <fstream>
#include <iterator>

namespace audit::testing {
namespace {

std::string UidEndingIn(const std::string& tail)
{
    return "1.2.826.0.1.3680043.10.2." + tail;
}

}  // namespace

void WriteMixedFolder(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path exams = root / ExportFolderName;
    fs::create_directories(exams / "exam1");
    fs::create_directories(exams / "exam2");

    // Exam 1: left CC, its for-processing twin and its report event (joined by event UID).
    MammogramFixture leftCc;
    leftCc.Sop = UidEndingIn("1.1");
    leftCc.Study = UidEndingIn("100");
    leftCc.EventUid = UidEndingIn("1000.1");
    leftCc.ThicknessMm = 45.4;
    leftCc.Comment = "80 %";
    leftCc.OrganDoseDGy = 0.011;
    WriteMammogram(exams / "exam1" / "left-cc.dcm", leftCc);
    MammogramFixture leftCcRaw = leftCc;
    leftCcRaw.Sop = UidEndingIn("1.2");
    leftCcRaw.SopClass = "1.2.840.10008.5.1.4.1.1.1.2.1";
    leftCcRaw.Intent = "FOR PROCESSING";
    WriteMammogram(exams / "exam1" / "left-cc-raw.dcm", leftCcRaw);
    // Left MLO without event UIDs: joined with its report event by device, time, side, view.
    MammogramFixture leftMlo = leftCc;
    leftMlo.Sop = UidEndingIn("1.3");
    leftMlo.EventUid = "";
    leftMlo.View = "MLO";
    leftMlo.Time = "101700";
    leftMlo.ThicknessMm = 48;
    WriteMammogram(exams / "exam1" / "left-mlo.dcm", leftMlo);
    // Right CC: a test exposure.
    MammogramFixture rightCc = leftCc;
    rightCc.Sop = UidEndingIn("1.4");
    rightCc.EventUid = UidEndingIn("1000.4");
    rightCc.Laterality = "R";
    rightCc.Time = "101900";
    rightCc.EntranceDoseMGy = 0;
    WriteMammogram(exams / "exam1" / "right-cc.dcm", rightCc);

    ReportFixture report;
    report.Sop = UidEndingIn("1.9");
    report.Study = UidEndingIn("100");
    report.Events.clear();
    ReportEventFixture cc;
    cc.EventUid = leftCc.EventUid;
    cc.ThicknessMm = 45.4;
    cc.EntranceExposureMGy = 3.6;
    cc.SourceToReferenceMm = 588;
    cc.AgdMGy = 1.2;
    report.Events.push_back(cc);
    ReportEventFixture mlo = cc;
    mlo.EventUid = "";
    mlo.DateTime = "20260105101700";
    mlo.ViewCode = "R-10226";
    mlo.ViewMeaning = "medio-lateral oblique";
    mlo.ThicknessMm = 48;
    mlo.SourceToReferenceMm.reset();  // corrected by SID and gap
    mlo.AgdMGy = 1.3;
    report.Events.push_back(mlo);
    ReportEventFixture rotational = cc;
    rotational.EventUid = UidEndingIn("1000.5");
    rotational.DateTime = "20260105102100";
    rotational.Rotational = true;
    rotational.Laterality = "R";
    rotational.LateralityScheme = "SCT";
    rotational.AgdMGy = 1.9;
    report.Events.push_back(rotational);
    report.Accumulated = {{"L", 2.5}, {"R", 1.9}};
    WriteDoseReport(exams / "exam1" / "dose-report.dcm", report);

    // Exam 2: one image per remaining status.
    const auto image = [&](const std::string& name, const std::string& tail, auto change) {
        MammogramFixture f;
        f.Sop = UidEndingIn("2." + tail);
        f.Study = UidEndingIn("200");
        f.EventUid = UidEndingIn("2000." + tail);
        f.Time = "11" + tail + "00";
        f.ThicknessMm = 42;
        change(f);
        WriteMammogram(exams / "exam2" / name, f);
    };
    image("rhodium-target.dcm", "10", [](MammogramFixture& f) { f.Target = "RHODIUM"; });
    image("thick.dcm", "11", [](MammogramFixture& f) { f.ThicknessMm = 128; });
    image("tomosynthesis.dcm", "12", [](MammogramFixture& f) { f.SopClass = "1.2.840.10008.5.1.4.1.1.13.1.3"; });
    image("no-kvp.dcm", "13", [](MammogramFixture& f) { f.Kv.reset(); });
    image("silver.dcm", "14", [](MammogramFixture& f) { f.Filters = {{"SILVER", 0.05, 0.05}}; });
    image("molybdenum.dcm", "15", [](MammogramFixture& f) {
        f.Target = "MOLYBDENUM";
        f.Filters = {{"MOLYBDENUM", {}, {}}};  // the thickness assumed
        f.Kv = 28;
        f.ThicknessMm = 38.6;
        f.Laterality = "R";
        f.View = "MLO";
    });
    ReportFixture unknown;
    unknown.Sop = UidEndingIn("2.9");
    unknown.Study = UidEndingIn("200");
    unknown.Events.front().EventUid = UidEndingIn("2000.16");
    unknown.Events.front().ReferencePointCode = "";
    unknown.Events.front().ReferencePointText = "Tube output at 1 m";
    WriteDoseReport(exams / "exam2" / "report-unknown-reference.dcm", unknown);

    // Not DICOM, and a DICOM file cut short.
    std::ofstream(exams / "notes.txt") << "exported 2026-01-05\n";
    std::ifstream whole(exams / "exam1" / "left-cc.dcm", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(exams / "exam2" / "truncated.dcm", std::ios::binary) << bytes.substr(0, 300);
}

void WriteDistinctExposures(const std::filesystem::path& folder, int count)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        MammogramFixture f;
        f.Sop = UidEndingIn("3." + std::to_string(i));
        f.Study = UidEndingIn("300." + std::to_string(i / 4));
        f.EventUid = UidEndingIn("3000." + std::to_string(i));
        f.Target = i % 2 ? "TUNGSTEN" : "MOLYBDENUM";
        f.Filters = {{i % 2 ? "RHODIUM" : "MOLYBDENUM", i % 2 ? 0.05 : 0.03, i % 2 ? 0.05 : 0.03}};
        f.ThicknessMm = 20 + (i * 7) % 71;
        f.Kv = 25 + (i / 2) % 4 + static_cast<int>(*f.ThicknessMm) / 20;
        f.Laterality.assign(1, i % 4 < 2 ? 'L' : 'R');
        f.View = i % 2 ? "MLO" : "CC";
        // Made-up doses that grow with the thickness as real ones do.
        const double t = *f.ThicknessMm;
        f.EntranceDoseMGy = 3.0 * std::exp(0.025 * (t - 20));
        f.OrganDoseDGy = *f.EntranceDoseMGy * (0.38 - 0.0035 * (t - 20)) * (i % 2 ? 1.3 : 0.85) / 100;
        f.Serial = i % 3 ? "SN-0001" : "SN-0002";
        WriteMammogram(folder / ("exposure-" + std::to_string(i) + ".dcm"), f);
    }
}

}  // namespace audit::testing
