#include "archive_folder.hpp"

#include "fixture_files.hpp"
#include "tolvan/hash/split_mix64.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace audit::testing {
namespace {

// A fixed sequence, so that every archive of the same size is the same archive.
class Draws {
public:
    explicit Draws(std::uint64_t start) : state_(start) { }
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Normal(double mean, double sd)
    {
        const double u = std::max(Uniform(), 1e-12), v = Uniform();
        return mean + sd * std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
    }

private:
    std::uint64_t Next() { return tolvan::hash::splitMix64(state_); }
    std::uint64_t state_;
};

struct Beam {
    const char* Target;         // defined term of the image header
    const char* TargetMeaning;  // code meaning of the report
    const char* Filter;
    const char* FilterMeaning;
    double FilterMm;
};

const Beam MoMo{"MOLYBDENUM", "Molybdenum or Molybdenum compound", "MOLYBDENUM", "Molybdenum or Molybdenum compound",
                0.030};
const Beam MoRh{"MOLYBDENUM", "Molybdenum or Molybdenum compound", "RHODIUM", "Rhodium or Rhodium compound", 0.025};
const Beam RhRh{"RHODIUM", "Rhodium or Rhodium compound", "RHODIUM", "Rhodium or Rhodium compound", 0.025};
const Beam WRh{"TUNGSTEN", "Tungsten or Tungsten compound", "RHODIUM", "Rhodium or Rhodium compound", 0.050};
const Beam WAg{"TUNGSTEN", "Tungsten or Tungsten compound", "SILVER", "Silver or Silver compound", 0.050};
const Beam WAl{"TUNGSTEN", "Tungsten or Tungsten compound", "ALUMINUM", "Aluminum or Aluminum compound", 0.700};

// A kind of unit: its automatic exposure control's choice of beam and voltage by thickness,
// its geometry and whether it sweeps for tomosynthesis.
struct Unit {
    const char* Manufacturer;
    const char* Model;
    const char* Serial;
    double SidMm;
    bool Tomosynthesis;
    const Beam& (*BeamFor)(double thicknessMm);
    double (*KvFor)(double thicknessMm);
};

const Beam& TungstenSilverForThick(double t)
{
    return t < 60 ? WRh : WAg;
}
const Beam& MolybdenumRhodiumLadder(double t)
{
    return t < 40 ? MoMo : t < 60 ? MoRh : RhRh;
}
const Beam& TungstenRhodium(double)
{
    return WRh;
}
double TungstenKv(double t)
{
    return std::round(std::clamp(24 + t / 8, 25.0, 35.0));
}
double MolybdenumKv(double t)
{
    return std::round(std::clamp(23 + t / 10, 25.0, 32.0));
}

const Unit Units[] = {
    {"HOLOGIC, Inc.", "Selenia Dimensions", "SD-1001", 700, true, TungstenSilverForThick, TungstenKv},
    {"HOLOGIC, Inc.", "Selenia Dimensions", "SD-1002", 700, true, TungstenSilverForThick, TungstenKv},
    {"GE MEDICAL SYSTEMS", "Senographe Essential", "GE-2001", 660, false, MolybdenumRhodiumLadder, MolybdenumKv},
    {"SIEMENS", "Mammomat Inspiration", "MI-3001", 655, true, TungstenRhodium, TungstenKv},
    {"FUJIFILM Corporation", "FDR MS-3500", "FJ-4001", 650, false, TungstenRhodium, TungstenKv},
};

std::string UidEndingIn(const std::string& tail)
{
    return "1.2.826.0.1.3680043.10.3." + tail;
}

// Made-up doses that grow with the thickness as real ones do.
double EntranceDose(double t)
{
    return 2.5 * std::exp(0.03 * (t - 20));
}
double OrganDose(double entrance, double t, const Beam& beam)
{
    const double w = beam.Target[0] == 'T' ? 1.25 : 1.0;
    return entrance * std::clamp(0.40 - 0.0035 * (t - 20), 0.12, 0.40) * w;
}

}  // namespace

ArchiveCounts WriteArchive(const std::filesystem::path& folder, int exams)
{
    namespace fs = std::filesystem;
    ArchiveCounts counts;
    Draws draw(20260105);
    const char* views[][3] = {
        {"R", "CC", "R-10242"}, {"L", "CC", "R-10242"}, {"R", "MLO", "R-10226"}, {"L", "MLO", "R-10226"}};
    for (int exam = 0; exam < exams; ++exam) {
        const Unit& unit = Units[static_cast<std::size_t>(draw.Uniform() * std::size(Units)) % std::size(Units)];
        const bool sweeps = unit.Tomosynthesis && draw.Uniform() < 0.4;
        const fs::path examFolder = folder / ("batch-" + std::to_string(exam / 100)) / ("exam-" + std::to_string(exam));
        fs::create_directories(examFolder);
        const std::string study = UidEndingIn(std::to_string(exam));
        char date[16];
        std::snprintf(date, sizeof date, "2026%02d%02d", 1 + exam % 12, 1 + exam % 28);
        const double breast = std::clamp(draw.Normal(55, 14), 18.0, 105.0);
        ReportFixture report;
        report.Sop = UidEndingIn(std::to_string(exam) + ".9");
        report.Study = study;
        report.Manufacturer = unit.Manufacturer;
        report.Model = unit.Model;
        report.Serial = unit.Serial;
        report.PatientName = "Archive^Person" + std::to_string(exam);
        report.PatientId = "ARCHIVE-" + std::to_string(exam);
        report.Events.clear();
        for (int v = 0; v < 4; ++v) {
            // An oblique view compresses a little thicker than a cranio-caudal one.
            const double t = std::round(std::clamp(breast * (v >= 2 ? 1.05 : 1.0) + draw.Normal(0, 2), 15.0, 110.0));
            const Beam& beam = sweeps ? WAl : unit.BeamFor(t);
            const double kv = sweeps ? std::round(std::clamp(26 + t / 7, 26.0, 42.0)) : unit.KvFor(t);
            const double entrance = EntranceDose(t) * (sweeps ? 1.1 : 1.0);
            const double agd = OrganDose(entrance, t, beam);
            const std::string tail = std::to_string(exam) + "." + std::to_string(v + 1);
            char time[8];
            std::snprintf(time, sizeof time, "10%02d00", 10 + 2 * v);
            MammogramFixture image;
            image.Sop = UidEndingIn(tail);
            image.Study = study;
            image.EventUid = UidEndingIn(tail + ".1000");
            image.Manufacturer = unit.Manufacturer;
            image.Model = unit.Model;
            image.Serial = unit.Serial;
            image.Date = date;
            image.Time = time;
            image.Laterality = views[v][0];
            image.View = views[v][1];
            if (sweeps)
                image.SopClass = "1.2.840.10008.5.1.4.1.1.13.1.3";  // breast tomosynthesis image
            image.Kv = kv;
            image.Target = beam.Target;
            image.Filters = {{beam.Filter, beam.FilterMm, beam.FilterMm}};
            image.ThicknessMm = t;
            image.ForceN = std::round(draw.Normal(100, 15));
            image.SidMm = unit.SidMm;
            image.SourceToPatientMm = unit.SidMm - 20 - t;
            image.EntranceDoseMGy = entrance;
            image.OrganDoseDGy = agd / 100;
            image.HvlMm.reset();
            image.PatientName = report.PatientName;
            image.PatientId = report.PatientId;
            WriteMammogram(examFolder / (std::string(views[v][0]) + views[v][1] + ".dcm"), image);
            ++counts.Images;
            ReportEventFixture event;
            event.EventUid = image.EventUid;
            event.DateTime = std::string(date) + time;
            event.Rotational = sweeps;
            event.Laterality = views[v][0];
            event.ViewCode = views[v][2];
            event.ViewMeaning = v >= 2 ? "medio-lateral oblique" : "cranio-caudal";
            event.Kv = kv;
            event.TargetMeaning = beam.TargetMeaning;
            event.Filters = {{beam.FilterMeaning, beam.FilterMm, beam.FilterMm}};
            event.ThicknessMm = t;
            event.EntranceExposureMGy = entrance;
            event.SidMm = unit.SidMm;
            event.AgdMGy = agd;
            event.HvlMm.reset();
            report.Events.push_back(event);
            ++counts.Exposures;
        }
        WriteDoseReport(examFolder / "dose-report.dcm", report);
        ++counts.Reports;
        ++counts.Exams;
    }
    return counts;
}

}  // namespace audit::testing
