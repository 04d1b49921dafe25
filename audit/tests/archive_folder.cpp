#include "archive_folder.hpp"

#include "fixture_files.hpp"
#include "tolvan/hash/split_mix64.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tolvan::audit::testing {
namespace {

// A fixed sequence, so that every archive of the same size is the same archive.
class Draws {
public:
    explicit Draws(std::uint64_t start) : state_(start) { }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double normal(double mean, double sd)
    {
        const double u = std::max(uniform(), 1e-12), v = uniform();
        return mean + sd * std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
    }

private:
    std::uint64_t next() { return tolvan::hash::splitMix64(state_); }
    std::uint64_t state_;
};

struct Beam {
    const char* target;         // defined term of the image header
    const char* targetMeaning;  // code meaning of the report
    const char* filter;
    const char* filterMeaning;
    double filterMm;
};

const Beam beamMoMo{"MOLYBDENUM", "Molybdenum or Molybdenum compound", "MOLYBDENUM",
                    "Molybdenum or Molybdenum compound", 0.030};
const Beam beamMoRh{"MOLYBDENUM", "Molybdenum or Molybdenum compound", "RHODIUM", "Rhodium or Rhodium compound", 0.025};
const Beam beamRhRh{"RHODIUM", "Rhodium or Rhodium compound", "RHODIUM", "Rhodium or Rhodium compound", 0.025};
const Beam beamWRh{"TUNGSTEN", "Tungsten or Tungsten compound", "RHODIUM", "Rhodium or Rhodium compound", 0.050};
const Beam beamWAg{"TUNGSTEN", "Tungsten or Tungsten compound", "SILVER", "Silver or Silver compound", 0.050};
const Beam beamWAl{"TUNGSTEN", "Tungsten or Tungsten compound", "ALUMINUM", "Aluminum or Aluminum compound", 0.700};

// A kind of unit: its automatic exposure control's choice of beam and voltage by thickness,
// its geometry and whether it sweeps for tomosynthesis.
struct Unit {
    const char* manufacturer;
    const char* model;
    const char* serial;
    double sidMm;
    bool tomosynthesis;
    const Beam& (*beamFor)(double thicknessMm);
    double (*kvFor)(double thicknessMm);
};

const Beam& tungstenSilverForThick(double t)
{
    return t < 60 ? beamWRh : beamWAg;
}
const Beam& molybdenumRhodiumLadder(double t)
{
    return t < 40 ? beamMoMo : t < 60 ? beamMoRh : beamRhRh;
}
const Beam& tungstenRhodium(double)
{
    return beamWRh;
}
double tungstenKv(double t)
{
    return std::round(std::clamp(24 + t / 8, 25.0, 35.0));
}
double molybdenumKv(double t)
{
    return std::round(std::clamp(23 + t / 10, 25.0, 32.0));
}

const Unit units[] = {
    {"HOLOGIC, Inc.", "Selenia Dimensions", "SD-1001", 700, true, tungstenSilverForThick, tungstenKv},
    {"HOLOGIC, Inc.", "Selenia Dimensions", "SD-1002", 700, true, tungstenSilverForThick, tungstenKv},
    {"GE MEDICAL SYSTEMS", "Senographe Essential", "GE-2001", 660, false, molybdenumRhodiumLadder, molybdenumKv},
    {"SIEMENS", "Mammomat Inspiration", "MI-3001", 655, true, tungstenRhodium, tungstenKv},
    {"FUJIFILM Corporation", "FDR MS-3500", "FJ-4001", 650, false, tungstenRhodium, tungstenKv},
};

std::string uidEndingIn(const std::string& tail)
{
    return "1.2.826.0.1.3680043.10.3." + tail;
}

// Made-up doses that grow with the thickness as real ones do.
double entranceDose(double t)
{
    return 2.5 * std::exp(0.03 * (t - 20));
}
double organDose(double entrance, double t, const Beam& beam)
{
    const double w = beam.target[0] == 'T' ? 1.25 : 1.0;
    return entrance * std::clamp(0.40 - 0.0035 * (t - 20), 0.12, 0.40) * w;
}

}  // namespace

ArchiveCounts writeArchive(const std::filesystem::path& folder, int exams)
{
    namespace fs = std::filesystem;
    ArchiveCounts counts;
    Draws draw(20260105);
    const char* views[][3] = {
        {"R", "CC", "R-10242"}, {"L", "CC", "R-10242"}, {"R", "MLO", "R-10226"}, {"L", "MLO", "R-10226"}};
    for (int exam = 0; exam < exams; ++exam) {
        const Unit& unit = units[static_cast<std::size_t>(draw.uniform() * std::size(units)) % std::size(units)];
        const bool sweeps = unit.tomosynthesis && draw.uniform() < 0.4;
        const fs::path examFolder = folder / ("batch-" + std::to_string(exam / 100)) / ("exam-" + std::to_string(exam));
        fs::create_directories(examFolder);
        const std::string study = uidEndingIn(std::to_string(exam));
        char date[16];
        std::snprintf(date, sizeof date, "2026%02d%02d", 1 + exam % 12, 1 + exam % 28);
        const double breast = std::clamp(draw.normal(55, 14), 18.0, 105.0);
        ReportFixture report;
        report.sop = uidEndingIn(std::to_string(exam) + ".9");
        report.study = study;
        report.manufacturer = unit.manufacturer;
        report.model = unit.model;
        report.serial = unit.serial;
        report.patientName = "Archive^Person" + std::to_string(exam);
        report.patientId = "ARCHIVE-" + std::to_string(exam);
        report.events.clear();
        for (int v = 0; v < 4; ++v) {
            // An oblique view compresses a little thicker than a cranio-caudal one.
            const double t = std::round(std::clamp(breast * (v >= 2 ? 1.05 : 1.0) + draw.normal(0, 2), 15.0, 110.0));
            const Beam& beam = sweeps ? beamWAl : unit.beamFor(t);
            const double kv = sweeps ? std::round(std::clamp(26 + t / 7, 26.0, 42.0)) : unit.kvFor(t);
            const double entrance = entranceDose(t) * (sweeps ? 1.1 : 1.0);
            const double agd = organDose(entrance, t, beam);
            const std::string tail = std::to_string(exam) + "." + std::to_string(v + 1);
            char time[8];
            std::snprintf(time, sizeof time, "10%02d00", 10 + 2 * v);
            MammogramFixture image;
            image.sop = uidEndingIn(tail);
            image.study = study;
            image.eventUid = uidEndingIn(tail + ".1000");
            image.manufacturer = unit.manufacturer;
            image.model = unit.model;
            image.serial = unit.serial;
            image.date = date;
            image.time = time;
            image.laterality = views[v][0];
            image.view = views[v][1];
            if (sweeps)
                image.sopClass = "1.2.840.10008.5.1.4.1.1.13.1.3";  // breast tomosynthesis image
            image.kv = kv;
            image.target = beam.target;
            image.filters = {{beam.filter, beam.filterMm, beam.filterMm}};
            image.thicknessMm = t;
            image.forceN = std::round(draw.normal(100, 15));
            image.sidMm = unit.sidMm;
            image.sourceToPatientMm = unit.sidMm - 20 - t;
            image.entranceDoseMGy = entrance;
            image.organDoseDGy = agd / 100;
            image.hvlMm.reset();
            image.patientName = report.patientName;
            image.patientId = report.patientId;
            writeMammogram(examFolder / (std::string(views[v][0]) + views[v][1] + ".dcm"), image);
            ++counts.images;
            ReportEventFixture event;
            event.eventUid = image.eventUid;
            event.dateTime = std::string(date) + time;
            event.rotational = sweeps;
            event.laterality = views[v][0];
            event.viewCode = views[v][2];
            event.viewMeaning = v >= 2 ? "medio-lateral oblique" : "cranio-caudal";
            event.kv = kv;
            event.targetMeaning = beam.targetMeaning;
            event.filters = {{beam.filterMeaning, beam.filterMm, beam.filterMm}};
            event.thicknessMm = t;
            event.entranceExposureMGy = entrance;
            event.sidMm = unit.sidMm;
            event.agdMGy = agd;
            event.hvlMm.reset();
            report.events.push_back(event);
            ++counts.exposures;
        }
        writeDoseReport(examFolder / "dose-report.dcm", report);
        ++counts.reports;
        ++counts.exams;
    }
    return counts;
}

}  // namespace tolvan::audit::testing
