#include "convention_fixtures.hpp"

#include "fixture_files.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace tolvan::audit::testing {
namespace {

namespace fs = std::filesystem;

// g c of the standard breasts (IAEA Human Health Series No. 17, p. 114, built on Dance et al.
// 2000), by first HVL 0.30, 0.35 ... 0.60 mm Al, mGy per mGy of incident air kerma.
struct GcRow {
    double breastMm;
    double gc[7];
};
constexpr GcRow gcTable[] = {
    {21, {0.336, 0.377, 0.415, 0.450, 0.482, 0.513, 0.539}}, {32, {0.245, 0.277, 0.308, 0.338, 0.368, 0.399, 0.427}},
    {45, {0.191, 0.217, 0.241, 0.268, 0.296, 0.322, 0.351}}, {53, {0.172, 0.196, 0.218, 0.242, 0.269, 0.297, 0.321}},
    {60, {0.157, 0.179, 0.198, 0.221, 0.245, 0.269, 0.296}}, {75, {0.133, 0.151, 0.168, 0.187, 0.203, 0.230, 0.253}},
    {90, {0.112, 0.127, 0.142, 0.157, 0.173, 0.194, 0.215}}, {103, {0.097, 0.110, 0.124, 0.136, 0.150, 0.169, 0.188}},
};

// Dance's spectrum factors s (Dance et al. 2000, 2009).
constexpr double sFactorMoMo = 1.000, sFactorMoRh = 1.017, sFactorRhRh = 1.061, sFactorWRh = 1.042, sFactorWAg = 1.042;

// s for W/Al (0.5 mm Al) by breast thickness (IAEA Human Health Series No. 17), linear.
double sFactorWAl(double breastMm)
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

double gcAtHvl(const GcRow& row, double hvlMm)
{
    const double at = std::clamp((hvlMm - 0.30) / 0.05, 0.0, 6.0);
    const int below = std::min(5, static_cast<int>(at));
    return row.gc[below] + (row.gc[below + 1] - row.gc[below]) * (at - below);
}

std::string uidEndingIn(const std::string& tail)
{
    return "1.2.826.0.1.3680043.10.31." + tail;
}

// A typical first HVL of the European protocol's table for the beam at `kv` (linear between
// 25 and 31 kV), with the compression plate.
double typicalHvl(double at25, double at31, double kv)
{
    return at25 + (at31 - at25) * (kv - 25) / 6;
}

// The kerma at the upper surface from one at the 4.2 cm breast reference point.
double surfaceKerma(double kermaAtReference, double thicknessMm, double sourceToReferenceMm)
{
    return kermaAtReference * std::pow(sourceToReferenceMm / (sourceToReferenceMm + 42 - thicknessMm), 2);
}

// The protocols' AGD: K g c s at the HVL, for the standard breast of the thickness.
double protocolAgd(double surfaceKermaMGy, double thicknessMm, double hvlMm, double s)
{
    return surfaceKermaMGy * standardBreastGc(thicknessMm, hvlMm) * s;
}

ReportEventFixture event(const std::string& uid, const std::string& dateTime, const std::string& side, bool cc)
{
    ReportEventFixture e;
    e.eventUid = uid;
    e.dateTime = dateTime;
    e.laterality = side;
    e.viewCode = cc ? "R-10242" : "R-10226";
    e.viewMeaning = cc ? "cranio-caudal" : "medio-lateral oblique";
    return e;
}

MammogramFixture makeImage(const std::string& sop, const std::string& study, const std::string& uid,
                           const std::string& time, const std::string& side, bool cc)
{
    MammogramFixture m;
    m.sop = sop;
    m.study = study;
    m.eventUid = uid;
    m.time = time;
    m.laterality = side;
    m.view = cc ? "CC" : "MLO";
    return m;
}

std::string time(int minute, int second = 0)
{
    char text[16];
    std::snprintf(text, sizeof text, "10%02d%02d", minute, second);
    return text;
}

// Acme Imaging Mammo 1, W/Rh: three women, four views each; images and the report's events
// joined by event UID; the kerma at the 4.2 cm breast reference point with d_RP; each
// woman's accumulated dose per breast coded another way (the breast, the side in SRT, SCT).
void writeReferencePoint(const fs::path& folder)
{
    const double thicknesses[] = {32, 45, 53, 60, 45, 53, 60, 75, 32, 45, 53, 60};
    const char* schemes[] = {"BREAST", "SRT", "SCT"};
    for (int woman = 0; woman < 3; ++woman) {
        ReportFixture report;
        report.sop = uidEndingIn("1." + std::to_string(woman) + ".9");
        report.study = uidEndingIn("1." + std::to_string(woman));
        report.manufacturer = "Acme Imaging";
        report.model = "Mammo 1";
        report.serial = "SN-0001";
        report.patientName = "Testperson^Woman" + std::to_string(woman + 1);
        report.events.clear();
        double sums[2] = {0, 0};
        for (int view = 0; view < 4; ++view) {
            const int n = woman * 4 + view;
            const double t = thicknesses[n];
            const double kv = std::round(25 + (t - 20) / 10);
            const std::string side = view < 2 ? "R" : "L";
            const bool cc = view % 2 == 0;
            const std::string uid = uidEndingIn("1." + std::to_string(woman) + ".100" + std::to_string(view));
            ReportEventFixture e = event(uid, "20260105" + time(woman * 10 + view), side, cc);
            e.kv = kv;
            e.thicknessMm = t;
            e.hvlMm = std::round(typicalHvl(0.52, 0.56, kv) * 1000) / 1000;
            e.entranceExposureMGy = 3.0 + 0.08 * (t - 30);
            e.sourceToReferenceMm = 588;  // SID 650 - gap 20 - 42 mm
            e.agdMGy = protocolAgd(surfaceKerma(*e.entranceExposureMGy, t, 588), t, *e.hvlMm, sFactorWRh);
            sums[side == "L"] += *e.agdMGy;
            report.events.push_back(e);
            MammogramFixture image = makeImage(uidEndingIn("1." + std::to_string(woman) + "." + std::to_string(view)),
                                               report.study, uid, time(woman * 10 + view), side, cc);
            image.patientName = report.patientName;
            image.kv = kv;
            image.thicknessMm = t;
            image.hvlMm = e.hvlMm;
            image.organDoseDGy = *e.agdMGy / 100;
            writeMammogram(folder / ("woman" + std::to_string(woman + 1) + "-" + side + (cc ? "CC" : "MLO") + ".dcm"),
                           image);
        }
        report.accumulated = {{"R", sums[0], schemes[woman]}, {"L", sums[1], schemes[woman]}};
        writeDoseReport(folder / ("woman" + std::to_string(woman + 1) + "-report.dcm"), report);
    }
}

// Borealis Medical Aurora, W/Ag: the kerma at the surface of the patient (113964) with the
// distance to it and no source-to-detector distance.
void writeSurfaceReference(const fs::path& folder)
{
    ReportFixture report;
    report.sop = uidEndingIn("2.9");
    report.study = uidEndingIn("2");
    report.manufacturer = "Borealis Medical";
    report.model = "Aurora";
    report.serial = "BM-17";
    report.events.clear();
    const double thicknesses[] = {45, 53, 60, 75, 53, 60};
    for (int i = 0; i < 6; ++i) {
        const double t = thicknesses[i];
        ReportEventFixture e =
            event(uidEndingIn("2.100" + std::to_string(i)), "20260106" + time(i), i < 3 ? "R" : "L", i % 2 == 0);
        e.kv = std::round(26 + (t - 40) / 10);
        e.targetMeaning = "Tungsten or Tungsten compound";
        e.filters = {{"Silver or Silver compound", 0.05, 0.05}};
        e.thicknessMm = t;
        e.hvlMm = std::round((0.50 + 0.012 * (*e.kv - 28)) * 1000) / 1000;
        e.entranceExposureMGy = 2.5 + 0.06 * (t - 40);
        e.referencePointCode = "113964";
        e.sourceToReferenceMm = 630 - t;  // SID 650, gap 20: the upper surface
        e.sidMm.reset();
        e.agdMGy = protocolAgd(*e.entranceExposureMGy, t, *e.hvlMm, sFactorWAg);
        report.events.push_back(e);
    }
    writeDoseReport(folder / "report.dcm", report);
}

// Cobalt Systems Senza, molybdenum target: two KVP items per event with their tube currents
// and pulse widths; filters in several X-Ray Filters containers, some without a thickness.
void writePulses(const fs::path& folder)
{
    ReportFixture report;
    report.sop = uidEndingIn("3.9");
    report.study = uidEndingIn("3");
    report.manufacturer = "Cobalt Systems";
    report.model = "Senza";
    report.serial = "CS-3";
    report.events.clear();
    struct Case {
        double thicknessMm;
        std::vector<FilterFixture> filters;
        bool rhodium;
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
            event(uidEndingIn("3.100" + std::to_string(i)), "20260107" + time(i), i < 2 ? "R" : "L", i % 2 == 0);
        const double kv = std::round(24 + (c.thicknessMm - 30) / 10);
        // The second pulse 1 kV higher, with a quarter of the loading.
        e.pulses = {{kv, 100, 300}, {kv + 1, 100, 100}};
        const double meanKv = kv + 0.25;
        e.targetMeaning = "Molybdenum or Molybdenum compound";
        e.filters = c.filters;
        e.thicknessMm = c.thicknessMm;
        e.hvlMm =
            std::round((c.rhodium ? typicalHvl(0.40, 0.44, meanKv) : typicalHvl(0.33, 0.39, meanKv)) * 1000) / 1000;
        e.entranceExposureMGy = 4.0 + 0.1 * (c.thicknessMm - 30);
        e.sourceToReferenceMm.reset();  // corrected by SID and the assumed gap
        const double surface = *e.entranceExposureMGy * std::pow((650.0 - 20 - 42) / (650.0 - 20 - c.thicknessMm), 2);
        e.agdMGy = protocolAgd(surface, c.thicknessMm, *e.hvlMm, c.rhodium ? sFactorMoRh : sFactorMoMo);
        report.events.push_back(e);
        ++i;
    }
    writeDoseReport(folder / "report.dcm", report);
}

// Delta X-Ray Nova, rhodium target: Rh/Rh and Rh/Ag images, EntranceDoseInmGy.
void writeRhodium(const fs::path& folder)
{
    const double thicknesses[] = {53, 60, 75, 60};
    for (int i = 0; i < 4; ++i) {
        const double t = thicknesses[i];
        MammogramFixture m = makeImage(uidEndingIn("4." + std::to_string(i)), uidEndingIn("4"),
                                       uidEndingIn("4.100" + std::to_string(i)), time(i), "L", i % 2 == 0);
        m.manufacturer = "Delta X-Ray";
        m.model = "Nova";
        m.serial = "DX-4";
        m.target = "RHODIUM";
        m.filters = {{i == 3 ? "SILVER" : "RHODIUM", i == 3 ? 0.05 : 0.025, i == 3 ? 0.05 : 0.025}};
        m.kv = std::round(26 + (t - 50) / 10);
        m.thicknessMm = t;
        m.hvlMm = std::round(typicalHvl(0.38, 0.48, *m.kv) * 1000) / 1000;
        m.entranceDoseMGy = 3.5 + 0.08 * (t - 50);
        // Dance's s for Rh/Rh; the Rh/Ag exposure is given the same (no published s found).
        m.organDoseDGy = protocolAgd(*m.entranceDoseMGy, t, *m.hvlMm, sFactorRhRh) / 100;
        writeMammogram(folder / ("image" + std::to_string(i) + ".dcm"), m);
    }
}

// Borealis Medical Tomo 3, W/Al: per breast a 2D image and a sweep in one compression
// (the images without event UIDs, at the same second), the report's two events with the
// sweep recorded (Positioner Primary Angle to End Angle, Number of Pulses), and a 2D image
// synthesized from the sweep.
void writeCombo(const fs::path& folder)
{
    ReportFixture report;
    report.sop = uidEndingIn("5.9");
    report.study = uidEndingIn("5");
    report.manufacturer = "Borealis Medical";
    report.model = "Tomo 3";
    report.serial = "BT-5";
    report.events.clear();
    const double t = 53, kv = 29, hvl = 0.55;
    for (int side = 0; side < 2; ++side) {
        const std::string s = side ? "L" : "R";
        for (const bool tomo : {false, true}) {
            const std::string uid = uidEndingIn("5.10" + std::to_string(side) + (tomo ? "1" : "0"));
            // The 2D exposure and the sweep at the same second: only their kinds keep them apart.
            ReportEventFixture e = event(uid, "20260108" + time(side), s, true);
            e.rotational = tomo;
            e.kv = kv;
            e.filters = {{"Aluminum or Aluminum compound", 0.7, 0.7}};
            e.thicknessMm = t;
            e.hvlMm = hvl;
            e.entranceExposureMGy = tomo ? 4.4 : 3.2;
            e.sourceToReferenceMm = 588;
            if (tomo) {
                e.primaryAngleDeg = -12.5;
                e.endAngleDeg = 12.5;
                e.numberOfPulses = 11;
            }
            // The protocols' t-factor of the sweep is left out (taken as 1).
            e.agdMGy = protocolAgd(surfaceKerma(*e.entranceExposureMGy, t, 588), t, hvl, sFactorWAl(t));
            report.events.push_back(e);
            MammogramFixture image = makeImage(uidEndingIn("5." + std::to_string(side) + (tomo ? "1" : "0")),
                                               report.study, "", time(side), s, true);
            image.date = "20260108";
            image.manufacturer = report.manufacturer;
            image.model = report.model;
            image.serial = report.serial;
            image.target = "TUNGSTEN";
            image.filters = {{"ALUMINUM", 0.7, 0.7}};
            image.kv = kv;
            image.thicknessMm = t;
            image.hvlMm = hvl;
            image.entranceDoseMGy.reset();
            image.organDoseDGy = *e.agdMGy / 100;
            if (tomo) {
                image.sopClass = "1.2.840.10008.5.1.4.1.1.13.1.3";
                image.imageType = "ORIGINAL\\PRIMARY\\TOMOSYNTHESIS";
            }
            writeMammogram(folder / (s + (tomo ? "-tomo.dcm" : "-2d.dcm")), image);
        }
        MammogramFixture synthesized =
            makeImage(uidEndingIn("5." + std::to_string(side) + "2"), report.study, "", time(side, 45), s, true);
        synthesized.manufacturer = report.manufacturer;
        synthesized.model = report.model;
        synthesized.serial = report.serial;
        synthesized.date = "20260108";
        synthesized.imageType = "DERIVED\\PRIMARY\\TOMOSYNTHESIS\\GENERATED_2D";
        synthesized.entranceDoseMGy.reset();
        synthesized.organDoseDGy = 0.02;
        writeMammogram(folder / (s + "-synthesized.dcm"), synthesized);
    }
    writeDoseReport(folder / "report.dcm", report);
}

// Rotational events that do not record their sweep: one of a unit in the units' table, one
// of a unit that is not.
void writeUnitsTable(const fs::path& folder)
{
    const std::pair<const char*, const char*> units[] = {{"Hologic", "Selenia Dimensions"}, {"Eon Health", "Vista"}};
    int i = 0;
    for (const auto& [manufacturer, model] : units) {
        ReportFixture report;
        report.sop = uidEndingIn("6." + std::to_string(i) + ".9");
        report.study = uidEndingIn("6." + std::to_string(i));
        report.manufacturer = manufacturer;
        report.model = model;
        report.serial = "T-" + std::to_string(i);
        ReportEventFixture& e = report.events.front();
        e.eventUid = uidEndingIn("6." + std::to_string(i) + ".100");
        e.rotational = true;
        e.primaryAngleDeg = 0;  // the C-arm's view angle, not the sweep
        e.filters = {{"Aluminum or Aluminum compound", 0.7, 0.7}};
        writeDoseReport(folder / (std::string("report-") + std::to_string(i) + ".dcm"), report);
        ++i;
    }
}

// Eon Health Vista: its tomosynthesis event gives one projection's kerma and AGD (run with
// --one-projection-dose "Eon Health"); the sweep in the image's X-Ray 3D Acquisition Sequence.
void writeOneProjection(const fs::path& folder)
{
    MammogramFixture m = makeImage(uidEndingIn("7.0"), uidEndingIn("7"), uidEndingIn("7.100"), time(0), "R", true);
    m.manufacturer = "Eon Health";
    m.model = "Vista";
    m.serial = "EH-7";
    m.sopClass = "1.2.840.10008.5.1.4.1.1.13.1.3";
    m.imageType = "ORIGINAL\\PRIMARY\\TOMOSYNTHESIS";
    m.filters = {{"ALUMINUM", 0.7, 0.7}};
    m.acquisition = AcquisitionFixture{30, -15, 2, {}};
    m.entranceDoseMGy = 0.3;
    m.organDoseDGy = 0.0009;
    writeMammogram(folder / "tomo.dcm", m);
}

// Acme Imaging Biopsy 2: a scout at 0 deg and the two stereo views at -15 and +15 deg to the
// detector's normal (Positioner and Detector Primary Angle).
void writeStereo(const fs::path& folder)
{
    const double angles[] = {0, -15, 15};
    for (int i = 0; i < 3; ++i) {
        MammogramFixture m = makeImage(uidEndingIn("8." + std::to_string(i)), uidEndingIn("8"),
                                       uidEndingIn("8.100" + std::to_string(i)), time(0, i * 20), "L", true);
        m.model = "Biopsy 2";
        m.serial = "SN-0002";
        m.protocol = i ? "STEREO" : "SCOUT";
        m.primaryAngleDeg = angles[i];
        m.detectorAngleDeg = 0;
        m.thicknessMm = 45;
        m.hvlMm = std::round(typicalHvl(0.52, 0.56, 29) * 1000) / 1000;
        m.entranceDoseMGy = 1.5;
        m.organDoseDGy = protocolAgd(1.5, 45, *m.hvlMm, sFactorWRh) / 100;
        writeMammogram(folder / ("view" + std::to_string(i) + ".dcm"), m);
    }
}

// Exposures that are not of a breast: a flat field (QualityControlImage), a phantom on the
// support without compression force, and a report's event of a test protocol.
void writeNotABreast(const fs::path& folder)
{
    MammogramFixture flat = makeImage(uidEndingIn("9.0"), uidEndingIn("9"), uidEndingIn("9.100"), time(0), "", false);
    flat.view = "";
    flat.qualityControl = "YES";
    flat.protocol = "FLAT FIELD W/Rh";
    flat.patientName = "QC^Flatfield";
    writeMammogram(folder / "flat-field.dcm", flat);
    MammogramFixture phantom =
        makeImage(uidEndingIn("9.1"), uidEndingIn("9"), uidEndingIn("9.101"), time(1), "L", true);
    phantom.forceN = 0;
    phantom.thicknessMm = 0;
    phantom.patientName = "QC^Phantom";
    writeMammogram(folder / "phantom.dcm", phantom);
    ReportFixture report;
    report.sop = uidEndingIn("9.9");
    report.study = uidEndingIn("9");
    report.events.front().eventUid = uidEndingIn("9.102");
    report.events.front().protocol = "QC PMMA 45 mm";
    writeDoseReport(folder / "report.dcm", report);
}

// Thin breasts, below what the 5 mm adipose shells leave room for: computed with a thinner shell.
void writeThin(const fs::path& folder)
{
    const double thicknesses[] = {14, 17};
    for (int i = 0; i < 2; ++i) {
        MammogramFixture m = makeImage(uidEndingIn("10." + std::to_string(i)), uidEndingIn("10"),
                                       uidEndingIn("10.100" + std::to_string(i)), time(i), "R", i == 0);
        m.kv = 25;
        m.thicknessMm = thicknesses[i];
        m.hvlMm = 0.52;
        m.entranceDoseMGy = 1.8;
        // Below the thinnest standard breast: its g c, so the ratio is no check here.
        m.organDoseDGy = protocolAgd(1.8, 21, 0.52, sFactorWRh) / 100;
        writeMammogram(folder / ("thin" + std::to_string(i) + ".dcm"), m);
    }
}

// A contrast-enhanced pair in one compression: the low-energy W/Rh and the high-energy W/Cu
// exposure, summed per breast.
void writeContrastPair(const fs::path& folder)
{
    ReportFixture report;
    report.sop = uidEndingIn("11.9");
    report.study = uidEndingIn("11");
    report.events.clear();
    for (const bool high : {false, true}) {
        ReportEventFixture e =
            event(uidEndingIn(std::string("11.100") + (high ? "1" : "0")), "20260110" + time(0, high * 5), "L", true);
        e.kv = high ? 49 : 29;
        e.filters = {
            {high ? "Copper or Copper compound" : "Rhodium or Rhodium compound", high ? 0.3 : 0.05, high ? 0.3 : 0.05}};
        e.thicknessMm = 53;
        e.hvlMm = high ? 3.2 : 0.55;
        e.entranceExposureMGy = high ? 1.2 : 4.0;
        e.sourceToReferenceMm = 588;
        e.agdMGy = high ? 0.6 : protocolAgd(surfaceKerma(4.0, 53, 588), 53, 0.55, sFactorWRh);
        e.protocol = high ? "CEM high energy" : "CEM low energy";
        report.events.push_back(e);
    }
    report.accumulated = {{"L", 0.6 + report.events.front().agdMGy.value_or(0), "BREAST"}};
    writeDoseReport(folder / "report.dcm", report);
}

struct Writer {
    const char* name;
    std::function<void(const fs::path&)> write;
};

const Writer writers[] = {
    {"reference-point", writeReferencePoint},      {"surface-reference-point", writeSurfaceReference},
    {"pulses-and-filters", writePulses},           {"rhodium-target", writeRhodium},
    {"combo-and-synthesized", writeCombo},         {"units-table", writeUnitsTable},
    {"one-projection-dose", writeOneProjection},   {"stereo-biopsy", writeStereo},
    {"not-of-a-breast", writeNotABreast},          {"thin-breasts", writeThin},
    {"contrast-enhanced-pair", writeContrastPair},
};

}  // namespace

double standardBreastGc(double thicknessMm, double hvlMm)
{
    const auto& rows = gcTable;
    if (thicknessMm <= rows[0].breastMm)
        return gcAtHvl(rows[0], hvlMm);
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        if (thicknessMm <= rows[i].breastMm) {
            const double f = (thicknessMm - rows[i - 1].breastMm) / (rows[i].breastMm - rows[i - 1].breastMm);
            return gcAtHvl(rows[i - 1], hvlMm) + f * (gcAtHvl(rows[i], hvlMm) - gcAtHvl(rows[i - 1], hvlMm));
        }
    }
    return gcAtHvl(rows[std::size(rows) - 1], hvlMm);
}

const std::vector<ConventionFixture>& conventionFixtures()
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

void writeConventionFolder(const ConventionFixture& fixture, const fs::path& folder)
{
    const auto writer =
        std::find_if(std::begin(writers), std::end(writers), [&](const Writer& w) { return fixture.name == w.name; });
    if (writer == std::end(writers))
        throw std::invalid_argument("no fixture " + fixture.name);
    fs::create_directories(folder);
    writer->write(folder);
    std::ofstream manifest(folder / "MANIFEST.txt");
    manifest << "# " << fixture.description << "\n# audit options:";
    for (const auto& option : fixture.options)
        manifest << " " << option;
    manifest << "\n# the units' AGD " << (fixture.protocolDoses ? "is" : "is not") << " K g c s at the recorded HVL\n";
    for (const auto& [status, rows] : fixture.statuses)
        manifest << status << "\t" << rows << "\n";
}

void writeModernExams(const fs::path& root)
{
    for (const ConventionFixture& fixture : conventionFixtures())
        writeConventionFolder(fixture, root / fixture.name);
    std::ofstream(root / "notes.txt") << "exported 2026-01-05\n";
    std::ifstream whole(root / "reference-point" / "woman1-RCC.dcm", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(root / "truncated.dcm", std::ios::binary) << bytes.substr(0, 300);
    std::ofstream manifest(root / "MANIFEST.txt");
    manifest << "# every convention's folder, a file that is not DICOM (skipped: no row) and a truncated one\n"
                "# audit options: --one-projection-dose \"Eon Health\"\n";
    for (const auto& [status, rows] : modernExamsStatuses())
        manifest << status << "\t" << rows << "\n";
}

std::map<std::string, int> modernExamsStatuses()
{
    std::map<std::string, int> all{{"unreadable", 1}};
    for (const ConventionFixture& fixture : conventionFixtures()) {
        for (const auto& [status, rows] : fixture.statuses)
            all[status] += rows;
    }
    return all;
}

}  // namespace tolvan::audit::testing
