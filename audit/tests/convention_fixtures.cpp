#include "convention_fixtures.hpp"

#include "fixture_files.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace audit::testing {
namespace {

namespace fs = std::filesystem;

// g c of the standard breasts (IAEA Human Health Series No. 17, p. 114, built on Dance et al.
// 2000), by first HVL 0.30, 0.35 ... 0.60 mm Al, mGy per mGy of incident air kerma.
struct GcRow {
    double BreastMm;
    double Gc[7];
};
constexpr GcRow GcTable[] = {
    {21, {0.336, 0.377, 0.415, 0.450, 0.482, 0.513, 0.539}}, {32, {0.245, 0.277, 0.308, 0.338, 0.368, 0.399, 0.427}},
    {45, {0.191, 0.217, 0.241, 0.268, 0.296, 0.322, 0.351}}, {53, {0.172, 0.196, 0.218, 0.242, 0.269, 0.297, 0.321}},
    {60, {0.157, 0.179, 0.198, 0.221, 0.245, 0.269, 0.296}}, {75, {0.133, 0.151, 0.168, 0.187, 0.203, 0.230, 0.253}},
    {90, {0.112, 0.127, 0.142, 0.157, 0.173, 0.194, 0.215}}, {103, {0.097, 0.110, 0.124, 0.136, 0.150, 0.169, 0.188}},
};

// Dance's spectrum factors s (Dance et al. 2000, 2009).
constexpr double SMoMo = 1.000, SMoRh = 1.017, SRhRh = 1.061, SWRh = 1.042, SWAg = 1.042;

// s for W/Al (0.5 mm Al) by breast thickness (IAEA Human Health Series No. 17), linear.
double SWAl(double breastMm)
{
    constexpr double mm[] = {21, 32, 45, 53, 60, 75, 90, 103};
    constexpr double s[] = {1.075, 1.104, 1.134, 1.149, 1.160, 1.181, 1.198, 1.208};
    if (breastMm <= mm[0])
        return s[0];
    for (int i = 1; i < 8; ++i) {
        if (breastMm <= mm[i])
            return s[i - 1] + (s[i] - s[i - 1]) * (breastMm - mm[i - 1]) / (mm[i] - mm[i - 1]);
    }
    return s[7];
}

double GcAtHvl(const GcRow& row, double hvlMm)
{
    const double at = std::clamp((hvlMm - 0.30) / 0.05, 0.0, 6.0);
    const int below = std::min(5, static_cast<int>(at));
    return row.Gc[below] + (row.Gc[below + 1] - row.Gc[below]) * (at - below);
}

std::string UidEndingIn(const std::string& tail)
{
    return "1.2.826.0.1.3680043.10.31." + tail;
}

// A typical first HVL of the European protocol's table for the beam at `kv` (linear between
// 25 and 31 kV), with the compression plate.
double TypicalHvl(double at25, double at31, double kv)
{
    return at25 + (at31 - at25) * (kv - 25) / 6;
}

// The kerma at the upper surface from one at the 4.2 cm breast reference point.
double SurfaceKerma(double kermaAtReference, double thicknessMm, double sourceToReferenceMm)
{
    return kermaAtReference * std::pow(sourceToReferenceMm / (sourceToReferenceMm + 42 - thicknessMm), 2);
}

// The protocols' AGD: K g c s at the HVL, for the standard breast of the thickness.
double ProtocolAgd(double surfaceKermaMGy, double thicknessMm, double hvlMm, double s)
{
    return surfaceKermaMGy * StandardBreastGc(thicknessMm, hvlMm) * s;
}

ReportEventFixture Event(const std::string& uid, const std::string& dateTime, const std::string& side, bool cc)
{
    ReportEventFixture e;
    e.EventUid = uid;
    e.DateTime = dateTime;
    e.Laterality = side;
    e.ViewCode = cc ? "R-10242" : "R-10226";
    e.ViewMeaning = cc ? "cranio-caudal" : "medio-lateral oblique";
    return e;
}

MammogramFixture MakeImage(const std::string& sop, const std::string& study, const std::string& uid,
                           const std::string& time, const std::string& side, bool cc)
{
    MammogramFixture m;
    m.Sop = sop;
    m.Study = study;
    m.EventUid = uid;
    m.Time = time;
    m.Laterality = side;
    m.View = cc ? "CC" : "MLO";
    return m;
}

std::string Time(int minute, int second = 0)
{
    char text[16];
    std::snprintf(text, sizeof text, "10%02d%02d", minute, second);
    return text;
}

// Acme Imaging Mammo 1, W/Rh: three women, four views each; images and the report's events
// joined by event UID; the kerma at the 4.2 cm breast reference point with d_RP; each
// woman's accumulated dose per breast coded another way (the breast, the side in SRT, SCT).
void WriteReferencePoint(const fs::path& folder)
{
    const double thicknesses[] = {32, 45, 53, 60, 45, 53, 60, 75, 32, 45, 53, 60};
    const char* schemes[] = {"BREAST", "SRT", "SCT"};
    for (int woman = 0; woman < 3; ++woman) {
        ReportFixture report;
        report.Sop = UidEndingIn("1." + std::to_string(woman) + ".9");
        report.Study = UidEndingIn("1." + std::to_string(woman));
        report.Manufacturer = "Acme Imaging";
        report.Model = "Mammo 1";
        report.Serial = "SN-0001";
        report.PatientName = "Testperson^Woman" + std::to_string(woman + 1);
        report.Events.clear();
        double sums[2] = {0, 0};
        for (int view = 0; view < 4; ++view) {
            const int n = woman * 4 + view;
            const double t = thicknesses[n];
            const double kv = std::round(25 + (t - 20) / 10);
            const std::string side = view < 2 ? "R" : "L";
            const bool cc = view % 2 == 0;
            const std::string uid = UidEndingIn("1." + std::to_string(woman) + ".100" + std::to_string(view));
            ReportEventFixture e = Event(uid, "20260105" + Time(woman * 10 + view), side, cc);
            e.Kv = kv;
            e.ThicknessMm = t;
            e.HvlMm = std::round(TypicalHvl(0.52, 0.56, kv) * 1000) / 1000;
            e.EntranceExposureMGy = 3.0 + 0.08 * (t - 30);
            e.SourceToReferenceMm = 588;  // SID 650 - gap 20 - 42 mm
            e.AgdMGy = ProtocolAgd(SurfaceKerma(*e.EntranceExposureMGy, t, 588), t, *e.HvlMm, SWRh);
            sums[side == "L"] += *e.AgdMGy;
            report.Events.push_back(e);
            MammogramFixture image = MakeImage(UidEndingIn("1." + std::to_string(woman) + "." + std::to_string(view)),
                                               report.Study, uid, Time(woman * 10 + view), side, cc);
            image.PatientName = report.PatientName;
            image.Kv = kv;
            image.ThicknessMm = t;
            image.HvlMm = e.HvlMm;
            image.OrganDoseDGy = *e.AgdMGy / 100;
            WriteMammogram(folder / ("woman" + std::to_string(woman + 1) + "-" + side + (cc ? "CC" : "MLO") + ".dcm"),
                           image);
        }
        report.Accumulated = {{"R", sums[0], schemes[woman]}, {"L", sums[1], schemes[woman]}};
        WriteDoseReport(folder / ("woman" + std::to_string(woman + 1) + "-report.dcm"), report);
    }
}

// Borealis Medical Aurora, W/Ag: the kerma at the surface of the patient (113964) with the
// distance to it and no source-to-detector distance.
void WriteSurfaceReference(const fs::path& folder)
{
    ReportFixture report;
    report.Sop = UidEndingIn("2.9");
    report.Study = UidEndingIn("2");
    report.Manufacturer = "Borealis Medical";
    report.Model = "Aurora";
    report.Serial = "BM-17";
    report.Events.clear();
    const double thicknesses[] = {45, 53, 60, 75, 53, 60};
    for (int i = 0; i < 6; ++i) {
        const double t = thicknesses[i];
        ReportEventFixture e =
            Event(UidEndingIn("2.100" + std::to_string(i)), "20260106" + Time(i), i < 3 ? "R" : "L", i % 2 == 0);
        e.Kv = std::round(26 + (t - 40) / 10);
        e.TargetMeaning = "Tungsten or Tungsten compound";
        e.Filters = {{"Silver or Silver compound", 0.05, 0.05}};
        e.ThicknessMm = t;
        e.HvlMm = std::round((0.50 + 0.012 * (*e.Kv - 28)) * 1000) / 1000;
        e.EntranceExposureMGy = 2.5 + 0.06 * (t - 40);
        e.ReferencePointCode = "113964";
        e.SourceToReferenceMm = 630 - t;  // SID 650, gap 20: the upper surface
        e.SidMm.reset();
        e.AgdMGy = ProtocolAgd(*e.EntranceExposureMGy, t, *e.HvlMm, SWAg);
        report.Events.push_back(e);
    }
    WriteDoseReport(folder / "report.dcm", report);
}

// Cobalt Systems Senza, molybdenum target: two KVP items per event with their tube currents
// and pulse widths; filters in several X-Ray Filters containers, some without a thickness.
void WritePulses(const fs::path& folder)
{
    ReportFixture report;
    report.Sop = UidEndingIn("3.9");
    report.Study = UidEndingIn("3");
    report.Manufacturer = "Cobalt Systems";
    report.Model = "Senza";
    report.Serial = "CS-3";
    report.Events.clear();
    struct Case {
        double ThicknessMm;
        std::vector<FilterFixture> Filters;
        bool Rhodium;
    } cases[] = {
        {32, {{"Molybdenum or Molybdenum compound", 0.03, 0.03}}, false},
        // The Mo filter in two containers, one without a thickness: the given one is taken.
        {45, {{"Molybdenum or Molybdenum compound", 0.03, 0.03}, {"Molybdenum or Molybdenum compound", {}, {}}}, false},
        // The rhodium filter and the tube's beryllium window without a thickness.
        {53, {{"Rhodium or Rhodium compound", 0.025, 0.025}, {"Beryllium or Beryllium compound", {}, {}}}, true},
        // Only the material: the typical 0.030 mm assumed.
        {60, {{"Molybdenum or Molybdenum compound", {}, {}}}, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        ReportEventFixture e =
            Event(UidEndingIn("3.100" + std::to_string(i)), "20260107" + Time(i), i < 2 ? "R" : "L", i % 2 == 0);
        const double kv = std::round(24 + (c.ThicknessMm - 30) / 10);
        // The second pulse 1 kV higher, with a quarter of the loading.
        e.Pulses = {{kv, 100, 300}, {kv + 1, 100, 100}};
        const double meanKv = kv + 0.25;
        e.TargetMeaning = "Molybdenum or Molybdenum compound";
        e.Filters = c.Filters;
        e.ThicknessMm = c.ThicknessMm;
        e.HvlMm =
            std::round((c.Rhodium ? TypicalHvl(0.40, 0.44, meanKv) : TypicalHvl(0.33, 0.39, meanKv)) * 1000) / 1000;
        e.EntranceExposureMGy = 4.0 + 0.1 * (c.ThicknessMm - 30);
        e.SourceToReferenceMm.reset();  // corrected by SID and the assumed gap
        const double surface = *e.EntranceExposureMGy * std::pow((650.0 - 20 - 42) / (650.0 - 20 - c.ThicknessMm), 2);
        e.AgdMGy = ProtocolAgd(surface, c.ThicknessMm, *e.HvlMm, c.Rhodium ? SMoRh : SMoMo);
        report.Events.push_back(e);
        ++i;
    }
    WriteDoseReport(folder / "report.dcm", report);
}

// Delta X-Ray Nova, rhodium target: Rh/Rh and Rh/Ag images, EntranceDoseInmGy.
void WriteRhodium(const fs::path& folder)
{
    const double thicknesses[] = {53, 60, 75, 60};
    for (int i = 0; i < 4; ++i) {
        const double t = thicknesses[i];
        MammogramFixture m = MakeImage(UidEndingIn("4." + std::to_string(i)), UidEndingIn("4"),
                                       UidEndingIn("4.100" + std::to_string(i)), Time(i), "L", i % 2 == 0);
        m.Manufacturer = "Delta X-Ray";
        m.Model = "Nova";
        m.Serial = "DX-4";
        m.Target = "RHODIUM";
        m.Filters = {{i == 3 ? "SILVER" : "RHODIUM", i == 3 ? 0.05 : 0.025, i == 3 ? 0.05 : 0.025}};
        m.Kv = std::round(26 + (t - 50) / 10);
        m.ThicknessMm = t;
        m.HvlMm = std::round(TypicalHvl(0.38, 0.48, *m.Kv) * 1000) / 1000;
        m.EntranceDoseMGy = 3.5 + 0.08 * (t - 50);
        // Dance's s for Rh/Rh; the Rh/Ag exposure is given the same (no published s found).
        m.OrganDoseDGy = ProtocolAgd(*m.EntranceDoseMGy, t, *m.HvlMm, SRhRh) / 100;
        WriteMammogram(folder / ("image" + std::to_string(i) + ".dcm"), m);
    }
}

// Borealis Medical Tomo 3, W/Al: per breast a 2D image and a sweep in one compression
// (the images without event UIDs, at the same second), the report's two events with the
// sweep recorded (Positioner Primary Angle to End Angle, Number of Pulses), and a 2D image
// synthesized from the sweep.
void WriteCombo(const fs::path& folder)
{
    ReportFixture report;
    report.Sop = UidEndingIn("5.9");
    report.Study = UidEndingIn("5");
    report.Manufacturer = "Borealis Medical";
    report.Model = "Tomo 3";
    report.Serial = "BT-5";
    report.Events.clear();
    const double t = 53, kv = 29, hvl = 0.55;
    for (int side = 0; side < 2; ++side) {
        const std::string s = side ? "L" : "R";
        for (const bool tomo : {false, true}) {
            const std::string uid = UidEndingIn("5.10" + std::to_string(side) + (tomo ? "1" : "0"));
            // The 2D exposure and the sweep at the same second: only their kinds keep them apart.
            ReportEventFixture e = Event(uid, "20260108" + Time(side), s, true);
            e.Rotational = tomo;
            e.Kv = kv;
            e.Filters = {{"Aluminum or Aluminum compound", 0.7, 0.7}};
            e.ThicknessMm = t;
            e.HvlMm = hvl;
            e.EntranceExposureMGy = tomo ? 4.4 : 3.2;
            e.SourceToReferenceMm = 588;
            if (tomo) {
                e.PrimaryAngleDeg = -12.5;
                e.EndAngleDeg = 12.5;
                e.NumberOfPulses = 11;
            }
            // The protocols' t-factor of the sweep is left out (taken as 1).
            e.AgdMGy = ProtocolAgd(SurfaceKerma(*e.EntranceExposureMGy, t, 588), t, hvl, SWAl(t));
            report.Events.push_back(e);
            MammogramFixture image = MakeImage(UidEndingIn("5." + std::to_string(side) + (tomo ? "1" : "0")),
                                               report.Study, "", Time(side), s, true);
            image.Date = "20260108";
            image.Manufacturer = report.Manufacturer;
            image.Model = report.Model;
            image.Serial = report.Serial;
            image.Target = "TUNGSTEN";
            image.Filters = {{"ALUMINUM", 0.7, 0.7}};
            image.Kv = kv;
            image.ThicknessMm = t;
            image.HvlMm = hvl;
            image.EntranceDoseMGy.reset();
            image.OrganDoseDGy = *e.AgdMGy / 100;
            if (tomo) {
                image.SopClass = "1.2.840.10008.5.1.4.1.1.13.1.3";
                image.ImageType = "ORIGINAL\\PRIMARY\\TOMOSYNTHESIS";
            }
            WriteMammogram(folder / (s + (tomo ? "-tomo.dcm" : "-2d.dcm")), image);
        }
        MammogramFixture synthesized =
            MakeImage(UidEndingIn("5." + std::to_string(side) + "2"), report.Study, "", Time(side, 45), s, true);
        synthesized.Manufacturer = report.Manufacturer;
        synthesized.Model = report.Model;
        synthesized.Serial = report.Serial;
        synthesized.Date = "20260108";
        synthesized.ImageType = "DERIVED\\PRIMARY\\TOMOSYNTHESIS\\GENERATED_2D";
        synthesized.EntranceDoseMGy.reset();
        synthesized.OrganDoseDGy = 0.02;
        WriteMammogram(folder / (s + "-synthesized.dcm"), synthesized);
    }
    WriteDoseReport(folder / "report.dcm", report);
}

// Rotational events that do not record their sweep: one of a unit in the units' table, one
// of a unit that is not.
void WriteUnitsTable(const fs::path& folder)
{
    const std::pair<const char*, const char*> units[] = {{"Hologic", "Selenia Dimensions"}, {"Eon Health", "Vista"}};
    int i = 0;
    for (const auto& [manufacturer, model] : units) {
        ReportFixture report;
        report.Sop = UidEndingIn("6." + std::to_string(i) + ".9");
        report.Study = UidEndingIn("6." + std::to_string(i));
        report.Manufacturer = manufacturer;
        report.Model = model;
        report.Serial = "T-" + std::to_string(i);
        ReportEventFixture& e = report.Events.front();
        e.EventUid = UidEndingIn("6." + std::to_string(i) + ".100");
        e.Rotational = true;
        e.PrimaryAngleDeg = 0;  // the C-arm's view angle, not the sweep
        e.Filters = {{"Aluminum or Aluminum compound", 0.7, 0.7}};
        WriteDoseReport(folder / (std::string("report-") + std::to_string(i) + ".dcm"), report);
        ++i;
    }
}

// Eon Health Vista: its tomosynthesis event gives one projection's kerma and AGD (run with
// --one-projection-dose "Eon Health"); the sweep in the image's X-Ray 3D Acquisition Sequence.
void WriteOneProjection(const fs::path& folder)
{
    MammogramFixture m = MakeImage(UidEndingIn("7.0"), UidEndingIn("7"), UidEndingIn("7.100"), Time(0), "R", true);
    m.Manufacturer = "Eon Health";
    m.Model = "Vista";
    m.Serial = "EH-7";
    m.SopClass = "1.2.840.10008.5.1.4.1.1.13.1.3";
    m.ImageType = "ORIGINAL\\PRIMARY\\TOMOSYNTHESIS";
    m.Filters = {{"ALUMINUM", 0.7, 0.7}};
    m.Acquisition = AcquisitionFixture{30, -15, 2, {}};
    m.EntranceDoseMGy = 0.3;
    m.OrganDoseDGy = 0.0009;
    WriteMammogram(folder / "tomo.dcm", m);
}

// Acme Imaging Biopsy 2: a scout at 0 deg and the two stereo views at -15 and +15 deg to the
// detector's normal (Positioner and Detector Primary Angle).
void WriteStereo(const fs::path& folder)
{
    const double angles[] = {0, -15, 15};
    for (int i = 0; i < 3; ++i) {
        MammogramFixture m = MakeImage(UidEndingIn("8." + std::to_string(i)), UidEndingIn("8"),
                                       UidEndingIn("8.100" + std::to_string(i)), Time(0, i * 20), "L", true);
        m.Model = "Biopsy 2";
        m.Serial = "SN-0002";
        m.Protocol = i ? "STEREO" : "SCOUT";
        m.PrimaryAngleDeg = angles[i];
        m.DetectorAngleDeg = 0;
        m.ThicknessMm = 45;
        m.HvlMm = std::round(TypicalHvl(0.52, 0.56, 29) * 1000) / 1000;
        m.EntranceDoseMGy = 1.5;
        m.OrganDoseDGy = ProtocolAgd(1.5, 45, *m.HvlMm, SWRh) / 100;
        WriteMammogram(folder / ("view" + std::to_string(i) + ".dcm"), m);
    }
}

// Exposures that are not of a breast: a flat field (QualityControlImage), a phantom on the
// support without compression force, and a report's event of a test protocol.
void WriteNotABreast(const fs::path& folder)
{
    MammogramFixture flat = MakeImage(UidEndingIn("9.0"), UidEndingIn("9"), UidEndingIn("9.100"), Time(0), "", false);
    flat.View = "";
    flat.QualityControl = "YES";
    flat.Protocol = "FLAT FIELD W/Rh";
    flat.PatientName = "QC^Flatfield";
    WriteMammogram(folder / "flat-field.dcm", flat);
    MammogramFixture phantom =
        MakeImage(UidEndingIn("9.1"), UidEndingIn("9"), UidEndingIn("9.101"), Time(1), "L", true);
    phantom.ForceN = 0;
    phantom.ThicknessMm = 0;
    phantom.PatientName = "QC^Phantom";
    WriteMammogram(folder / "phantom.dcm", phantom);
    ReportFixture report;
    report.Sop = UidEndingIn("9.9");
    report.Study = UidEndingIn("9");
    report.Events.front().EventUid = UidEndingIn("9.102");
    report.Events.front().Protocol = "QC PMMA 45 mm";
    WriteDoseReport(folder / "report.dcm", report);
}

// Thin breasts, below what the 5 mm adipose shells leave room for: computed with a thinner shell.
void WriteThin(const fs::path& folder)
{
    const double thicknesses[] = {14, 17};
    for (int i = 0; i < 2; ++i) {
        MammogramFixture m = MakeImage(UidEndingIn("10." + std::to_string(i)), UidEndingIn("10"),
                                       UidEndingIn("10.100" + std::to_string(i)), Time(i), "R", i == 0);
        m.Kv = 25;
        m.ThicknessMm = thicknesses[i];
        m.HvlMm = 0.52;
        m.EntranceDoseMGy = 1.8;
        // Below the thinnest standard breast: its g c, so the ratio is no check here.
        m.OrganDoseDGy = ProtocolAgd(1.8, 21, 0.52, SWRh) / 100;
        WriteMammogram(folder / ("thin" + std::to_string(i) + ".dcm"), m);
    }
}

// A contrast-enhanced pair in one compression: the low-energy W/Rh and the high-energy W/Cu
// exposure, summed per breast.
void WriteContrastPair(const fs::path& folder)
{
    ReportFixture report;
    report.Sop = UidEndingIn("11.9");
    report.Study = UidEndingIn("11");
    report.Events.clear();
    for (const bool high : {false, true}) {
        ReportEventFixture e =
            Event(UidEndingIn(std::string("11.100") + (high ? "1" : "0")), "20260110" + Time(0, high * 5), "L", true);
        e.Kv = high ? 49 : 29;
        e.Filters = {
            {high ? "Copper or Copper compound" : "Rhodium or Rhodium compound", high ? 0.3 : 0.05, high ? 0.3 : 0.05}};
        e.ThicknessMm = 53;
        e.HvlMm = high ? 3.2 : 0.55;
        e.EntranceExposureMGy = high ? 1.2 : 4.0;
        e.SourceToReferenceMm = 588;
        e.AgdMGy = high ? 0.6 : ProtocolAgd(SurfaceKerma(4.0, 53, 588), 53, 0.55, SWRh);
        e.Protocol = high ? "CEM high energy" : "CEM low energy";
        report.Events.push_back(e);
    }
    report.Accumulated = {{"L", 0.6 + report.Events.front().AgdMGy.value_or(0), "BREAST"}};
    WriteDoseReport(folder / "report.dcm", report);
}

struct Writer {
    const char* Name;
    std::function<void(const fs::path&)> Write;
};

const Writer Writers[] = {
    {"reference-point", WriteReferencePoint},      {"surface-reference-point", WriteSurfaceReference},
    {"pulses-and-filters", WritePulses},           {"rhodium-target", WriteRhodium},
    {"combo-and-synthesized", WriteCombo},         {"units-table", WriteUnitsTable},
    {"one-projection-dose", WriteOneProjection},   {"stereo-biopsy", WriteStereo},
    {"not-of-a-breast", WriteNotABreast},          {"thin-breasts", WriteThin},
    {"contrast-enhanced-pair", WriteContrastPair},
};

}  // namespace

double StandardBreastGc(double thicknessMm, double hvlMm)
{
    const auto& rows = GcTable;
    if (thicknessMm <= rows[0].BreastMm)
        return GcAtHvl(rows[0], hvlMm);
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        if (thicknessMm <= rows[i].BreastMm) {
            const double f = (thicknessMm - rows[i - 1].BreastMm) / (rows[i].BreastMm - rows[i - 1].BreastMm);
            return GcAtHvl(rows[i - 1], hvlMm) + f * (GcAtHvl(rows[i], hvlMm) - GcAtHvl(rows[i - 1], hvlMm));
        }
    }
    return GcAtHvl(rows[std::size(rows) - 1], hvlMm);
}

const std::vector<ConventionFixture>& ConventionFixtures()
{
    static const std::vector<ConventionFixture> fixtures{
        {"reference-point",
         "W/Rh, images and report events joined by UID, kerma at the 4.2 cm point with d_RP, "
         "accumulated doses coded by breast, side (SRT) and side (SCT)",
         {},
         {{"computed", 12}},
         true},
        {"surface-reference-point",
         "W/Ag, kerma At Surface of Patient with d_RP and no SID",
         {},
         {{"computed", 6}},
         true},
        {"pulses-and-filters",
         "Mo/Mo and Mo/Rh, two KVP items per event, filters in several containers, some without a thickness",
         {},
         {{"computed", 4}},
         true},
        {"rhodium-target", "Rh/Rh and Rh/Ag images", {}, {{"computed", 4}}, true},
        {"combo-and-synthesized",
         "W/Al, a 2D image and a sweep in one compression, the sweep recorded, and a synthesized 2D image",
         {},
         {{"computed", 4}, {"no exposure of its own", 2}},
         true},
        {"units-table",
         "rotational events without their sweep: one unit in the units' table, one not",
         {},
         {{"computed", 1}, {"not modelled", 1}},
         false},
        {"one-projection-dose",
         "a tomosynthesis image giving one projection's kerma and AGD, its sweep in the X-Ray 3D Acquisition "
         "Sequence",
         {"--one-projection-dose", "Eon Health"},
         {{"computed", 1}},
         false},
        {"stereo-biopsy", "a scout and two stereo views at -15 and +15 deg", {}, {{"computed", 3}}, true},
        {"not-of-a-breast",
         "a flat field, a phantom without compression force, a test protocol",
         {},
         {{"not of a breast", 3}},
         false},
        {"thin-breasts", "14 and 17 mm breasts, thinner than two 5 mm shells and 10 mm", {}, {{"computed", 2}}, false},
        {"contrast-enhanced-pair",
         "a low-energy W/Rh and a high-energy W/Cu exposure of one breast",
         {},
         {{"computed", 2}},
         false},
    };
    return fixtures;
}

void WriteConventionFolder(const ConventionFixture& fixture, const fs::path& folder)
{
    const auto writer =
        std::find_if(std::begin(Writers), std::end(Writers), [&](const Writer& w) { return fixture.Name == w.Name; });
    if (writer == std::end(Writers))
        throw std::invalid_argument("no fixture " + fixture.Name);
    fs::create_directories(folder);
    writer->Write(folder);
    std::ofstream manifest(folder / "MANIFEST.txt");
    manifest << "# " << fixture.Description << "\n# audit options:";
    for (const auto& option : fixture.Options)
        manifest << " " << option;
    manifest << "\n# the units' AGD " << (fixture.ProtocolDoses ? "is" : "is not") << " K g c s at the recorded HVL\n";
    for (const auto& [status, rows] : fixture.Statuses)
        manifest << status << "\t" << rows << "\n";
}

void WriteModernExams(const fs::path& root)
{
    for (const ConventionFixture& fixture : ConventionFixtures())
        WriteConventionFolder(fixture, root / fixture.Name);
    std::ofstream(root / "notes.txt") << "exported 2026-01-05\n";
    std::ifstream whole(root / "reference-point" / "woman1-RCC.dcm", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(root / "truncated.dcm", std::ios::binary) << bytes.substr(0, 300);
    std::ofstream manifest(root / "MANIFEST.txt");
    manifest << "# every convention's folder, a file that is not DICOM (skipped: no row) and a truncated one\n"
                "# audit options: --one-projection-dose \"Eon Health\"\n";
    for (const auto& [status, rows] : ModernExamsStatuses())
        manifest << status << "\t" << rows << "\n";
}

std::map<std::string, int> ModernExamsStatuses()
{
    std::map<std::string, int> all{{"unreadable", 1}};
    for (const ConventionFixture& fixture : ConventionFixtures()) {
        for (const auto& [status, rows] : fixture.Statuses)
            all[status] += rows;
    }
    return all;
}

}  // namespace audit::testing
