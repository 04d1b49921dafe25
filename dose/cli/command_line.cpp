#include "command_line.hpp"

#include "tolvan/dose/dose_beam.hpp"

#include "tolvan/dose/job_calculation.hpp"

#include "tolvan/dose/shard_runner.hpp"

#include "tolvan/exchange/phantom_file.h"

#include "tolvan/format/numeric_value.hpp"
#include "tolvan/job/job_file.hpp"
#include "tolvan/options/option_table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

namespace tolvan::dose {
namespace {

using tolvan::job::Range;

bool isNumberText(const std::string& text)
{
    return tolvan::options::readNumber(text).has_value();
}

double numberOf(const std::string& option, const std::string& text)
{
    if (!isNumberText(text))
        throw UsageError(option + " " + text + ": not a number");
    return tolvan::format::NumericValue(text);
}

long long integerOf(const std::string& option, const std::string& text, long long lowest,
                    long long highest = std::numeric_limits<int>::max())
{
    const std::optional<long long> read = tolvan::options::readInteger(text);
    if (!read)
        throw UsageError(option + " " + text + ": not a whole number");
    const long long value = *read;
    if (value < lowest)
        throw UsageError(option + " " + text + ": must be at least " + std::to_string(lowest));
    if (value > highest)
        throw UsageError(option + " " + text + ": must be at most " + std::to_string(highest));
    return value;
}

std::string nonNegativeNumberText(const std::string& option, const std::string& text)
{
    if (numberOf(option, text) < 0.0)
        throw UsageError(option + " " + text + ": a thickness cannot be negative");
    return text;
}

std::vector<std::string> listOf(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        items.push_back(item);
    return items;
}

std::vector<int> integerListOf(const std::string& option, const std::string& text, long long lowest)
{
    std::vector<int> values;
    for (const std::string& item : listOf(text))
        values.push_back(static_cast<int>(integerOf(option, item, lowest)));
    if (values.empty())
        throw UsageError(option + ": an empty list");
    return values;
}

std::vector<double> numberListOf(const std::string& option, const std::string& text)
{
    std::vector<double> values;
    for (const std::string& item : listOf(text))
        values.push_back(numberOf(option, item));
    if (values.empty())
        throw UsageError(option + ": an empty list");
    return values;
}

using tolvan::options::OptionTable;

// A table whose own refusals (an unknown option, a missing value) are usage errors.
OptionTable newTable()
{
    return OptionTable([](const std::string& message) { throw UsageError(message); });
}

// A flag that sets `field`.
std::function<void()> sets(bool& field)
{
    return [&field] { field = true; };
}

// A value outside what a calculation can describe: the option, the value and the range.
[[noreturn]] void outOfRange(const std::string& option, const std::string& text, const std::string& range)
{
    throw UsageError(option + " " + text + ": " + range);
}

// The value of a text that must be a whole number in `range` ("45" or "45.0").
int wholeNumberIn(const std::string& option, const std::string& text, Range<int> range, const std::string& what)
{
    const double value = isNumberText(text) ? tolvan::format::NumericValue(text) : std::nan("");
    if (!(value >= range.lowest && value <= range.highest) || value != std::floor(value)) {
        outOfRange(option, text,
                   what + " must be a whole number from " + std::to_string(range.lowest) + " to " +
                       std::to_string(range.highest));
    }
    return static_cast<int>(value);
}

std::string shortestText(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

double numberIn(const std::string& option, const std::string& text, Range<double> range, const std::string& what)
{
    const double value = numberOf(option, text);
    if (value < range.lowest || value > range.highest) {
        outOfRange(option, text,
                   what + " must lie from " + shortestText(range.lowest) + " to " + shortestText(range.highest));
    }
    return value;
}

// What dose reads beyond its request's fields: the filters given (they follow the target
// otherwise) and whether --kv was, which --pulses excludes.
struct DoseExtras {
    std::optional<std::string> molybdenum, rhodium;
    bool voltageGiven = false;
};

// A text that must be a number, kept as typed (the windows' fields hold texts).
OptionTable::Take numberText(std::string& field)
{
    return [&field](const std::string& n, const std::string& v) {
        numberOf(n, v);
        field = v;
    };
}

// A thickness in mm or cm, kept as typed.
OptionTable::Take thicknessText(std::string& field)
{
    return [&field](const std::string& n, const std::string& v) { field = nonNegativeNumberText(n, v); };
}

const char* const jobsHelp = "engines run at once            (the CPUs this process may use)";

// One of the installation options that every calculation shares: where the data files and
// the engines are, the progress line and the working folders. Shown with its help in dose's
// --help; tables, shard and merge name them in one line.
void addInstallationOption(OptionTable& t, Installation& setup, std::string_view name, bool shown)
{
    const auto help = [shown](const char* text) { return shown ? std::string(text) : std::string(); };
    if (name == "--quiet")
        t.flag("--quiet", help("no progress line"), sets(setup.quiet));
    else if (name == "--keep")
        t.flag("--keep", help("keep the temporary working directories"), sets(setup.keep));
    else if (name == "--data-dir")
        t.path("--data-dir", "--data-dir DIR",
               help("the supplied data files                 (the folder of tolvan-batch)"),
               [&setup](const std::string&, const std::string& v) { setup.dataDirectory = v; });
    else if (name == "--engine")
        t.path("--engine", "--engine PATH",
               help("sub_Tolvan_6                            (sub_Tolvan_6 beside tolvan-batch)"),
               [&setup](const std::string&, const std::string& v) { setup.engine = v; });
    else if (name == "--tolvan-engine")
        t.path("--tolvan-engine", "--tolvan-engine PATH",
               help("tolvan-engine                           (tolvan-engine beside tolvan-batch)"),
               [&setup](const std::string&, const std::string& v) { setup.tolvanEngine = v; });
}

// The options of dose, in the order --help shows them.
void addDoseOptions(OptionTable& t, CommandLine& line, DoseExtras& extras)
{
    DoseOptions& dose = line.dose;
    Installation& setup = line.setup;
    tolvan::spectrum::ExposureFields& e = dose.exposure;
    BeamOptions& b = dose.beam;
    SceneOptions& scene = dose.scene;
    using Limits = tolvan::job::JobLimits;
    t.text("tolvan-batch dose: computes the spectrum, runs tolvan-engine in a fresh working directory\n"
           "and prints the half-value layer, the air kerma and the maximum and average glandular dose\n"
           "per 1 mGy of air kerma 60 cm from the focal spot and per 1 mGy of incident air kerma on the\n"
           "upper surface. In the classic configuration (65 cm, no gap, no shell, the window's beam, up to 50\n"
           "mm, 10, 20 ... 100 %) tolvan-engine runs on the spectrum window's spectrum and gives sub_Tolvan_6's\n"
           "figures per 1 mGy at 60 cm; --sub-tolvan-6 runs sub_Tolvan_6 itself there.\n"
           "Exposure (the spectrum window's fields and defaults):\n");
    t.value("--target", "--target mo|rh|w", "target material                         (mo)",
            [&dose](const std::string& n, const std::string& target) {
                using tolvan::spectrum::TargetMaterial;
                if (target != "mo" && target != "rh" && target != "w")
                    throw UsageError(n + " " + target + ": must be mo, rh or w");
                dose.target = target == "w" ? TargetMaterial::Tungsten
                    : target == "rh"        ? TargetMaterial::Rhodium
                                            : TargetMaterial::Molybdenum;
            });
    t.value("--kv", "--kv KV", "tube voltage, 15 to 50 kV               (30)",
            [&e, &extras](const std::string& n, const std::string& v) {
                numberText(e.tubeVoltage)(n, v);
                extras.voltageGiven = true;
            });
    t.value("--pulses", "--pulses KV:MAS,...",
            "instead of --kv: the exposure's pulses, each a tube voltage\n"
            "(15 to 50 kV) and a current-time product (above 0); their\n"
            "spectra summed by current-time product",
            [&b](const std::string& n, const std::string& v) { b.pulses = pulseListOf(n, v); });
    t.value("--target-angle", "--target-angle DEG", "target angle theta, degrees             (16)",
            numberText(e.targetAngle));
    t.value("--tilt", "--tilt DEG", "tube tilt angle phi, degrees            (6)", numberText(e.tubeTiltAngle));
    t.value("--be", "--be MM", "beryllium window, mm, 0 or more         (0.8)", thicknessText(e.beryllium));
    t.value("--al", "--al MM", "added aluminium filter, mm, 0 or more   (0)", thicknessText(e.aluminium));
    t.value("--mo", "--mo MM", "added molybdenum filter, mm, 0 or more  (mo: 0.03, rh and w: 0)",
            [&extras](const std::string& n, const std::string& v) { extras.molybdenum = nonNegativeNumberText(n, v); });
    t.value("--rh", "--rh MM", "added rhodium filter, mm, 0 or more     (mo: 0, rh and w: 0.025)",
            [&extras](const std::string& n, const std::string& v) { extras.rhodium = nonNegativeNumberText(n, v); });
    t.value("--ag", "--ag MM", "added silver filter, mm, 0 or more      (0)", thicknessText(dose.silverMm));
    t.value("--cu", "--cu MM", "added copper filter, mm, 0 or more      (0)", thicknessText(b.copperMm));
    t.value("--sn", "--sn MM", "added tin filter, mm, 0 or more         (0)", thicknessText(b.tinMm));
    t.value("--match-hvl", "--match-hvl MM",
            "the unit's measured first HVL, mm Al (0.01 to 20): aluminium\n"
            "is added to the beam (-1 to +10 mm) until its HVL is this within\n"
            "0.002 mm; the report shows both HVLs and the aluminium",
            [&b](const std::string& n, const std::string& v) {
                b.matchHvlMm = numberIn(n, v, {0.01, tolvan::spectrum::kBeamThickestLayerMm},
                                        "the unit's first half-value layer in mm Al");
            });
    t.text("  The rhodium target, silver, copper, tin, pulses and --match-hvl have no field in the\n"
           "  spectrum window: they leave the classic configuration.\n");
    t.value("--plate", "--plate CM",
            "polycarbonate compression plate, cm,    (0.15)\n"
            "0 or more",
            thicknessText(e.compressionPlate));
    t.text("  The angles and filters must leave a spectrum that can be computed; one that cannot\n"
           "  is a usage error with the spectrum calculation's reason.\n"
           "Phantom and run:\n");
    // Kept as the whole numbers' texts, which Phantom.dat and the report show.
    t.value("--thickness", "--thickness MM", "phantom thickness, whole mm, 9 to 110   (50)",
            [&dose](const std::string& n, const std::string& v) {
                dose.phantom.thicknessMm =
                    std::to_string(wholeNumberIn(n, v, Limits::thicknessMm, "the thickness in mm"));
            });
    t.value("--glandular", "--glandular PCT", "glandular fraction, whole %, 0 to 100   (50)",
            [&dose](const std::string& n, const std::string& v) {
                dose.phantom.glandularPercent =
                    std::to_string(wholeNumberIn(n, v, Limits::glandularPercent, "the glandular fraction in per cent"));
            });
    t.value("--shell", "--shell MM",
            "adipose shell under both surfaces, whole mm, 0 to 10,\n"
            "leaving at least 10 mm of mixture       (0)",
            [&dose](const std::string& n, const std::string& v) {
                dose.geometry.shellMm = wholeNumberIn(n, v, Limits::shellMm, "the adipose shell in mm");
            });
    // The breast scene: a file, or the common scene options (checked against the scene's
    // limits when the scene is read, naming the option's line of the scene text).
    t.text("A breast scene instead (tolvan-engine; docs/examples/*.scene, engine/README.md):\n");
    t.path("--scene", "--scene FILE",
           "the scene file: breast, layers, plates, body, source, field,\n"
           "volumes of interest, materials, spectrum",
           [&scene](const std::string&, const std::string& v) { scene.file = v; });
    t.value("--breast", "--breast semicircle|slab",
            "  a scene without a file: the breast of --thickness and\n"
            "--glandular, its source --sid above the image plane",
            [&scene](const std::string& n, const std::string& v) {
                scene.breast = v;
                if (*scene.breast != "semicircle" && *scene.breast != "slab")
                    throw UsageError(n + " " + *scene.breast + ": must be semicircle or slab");
            });
    t.value("--radius", "--radius MM", "the semicircle's radius, 30 to 150      (100)",
            [&scene](const std::string& n, const std::string& v) {
                scene.radiusMm = numberIn(n, v, {30.0, 150.0}, "the breast's radius in mm");
            });
    t.value("--skin", "--skin MM", "an outer layer of skin, 0 to 10 (--shell MM: of adipose tissue)",
            [&scene](const std::string& n, const std::string& v) {
                scene.skinMm = numberIn(n, v, {0.0, 10.0}, "the skin in mm");
            });
    t.value("--plates", "--plates MM", "PMMA paddle and support, 0 to 50        (none)",
            [&scene](const std::string& n, const std::string& v) {
                scene.platesMm = numberIn(n, v, {0.0, 50.0}, "the paddle and the support in mm");
            });
    t.flag("--body", "the patient's body (water) behind the chest wall", sets(scene.body));
    t.path("--spectrum-file", "--spectrum-file FILE", "lines of keV and relative photons, put on the 0.2 keV grid",
           [&scene](const std::string&, const std::string& v) { scene.spectrumFile = v; });
    t.text("Tomosynthesis (the breast scene only): the tube's sweep about an axis perpendicular to\n"
           "the chest wall; the histories are the whole sweep's, split among its projections by\n"
           "their shares:\n");
    t.value("--projections", "--projections N", "projections of the sweep, 1 to 60       (1: one exposure at 0°)",
            [&dose](const std::string& n, const std::string& v) {
                dose.sweep.projections = static_cast<int>(integerOf(n, v, std::numeric_limits<int>::min()));
            });
    t.value("--arc", "--arc DEG", "the projections evenly from -DEG to +DEG, 0 to 60",
            [&dose](const std::string& n, const std::string& v) { dose.sweep.arcDeg = numberOf(n, v); });
    t.value("--angles", "--angles A,B,...", "the projections' angles instead, increasing, each -60 to 60",
            [&dose](const std::string& n, const std::string& v) { dose.sweep.anglesDeg = numberListOf(n, v); });
    t.value("--axis-height", "--axis-height MM",
            "the rotation axis above the image plane, 0 up to the focal\n"
            "spot                                    (0: in the image plane)",
            [&dose](const std::string& n, const std::string& v) { dose.sweep.axisHeightMm = numberOf(n, v); });
    t.value("--shares", "--shares S,T,...",
            "each projection's share of the tube loading, 0 or more, not\n"
            "all 0                                   (equal)",
            [&dose](const std::string& n, const std::string& v) { dose.sweep.shares = numberListOf(n, v); });
    t.value("--histories", "--histories N",
            "photon histories in all, 1 to 1e18 per  (1e8)\n"
            "run (HIST.dat keeps four significant digits)",
            [&dose](const std::string& n, const std::string& v) {
                dose.histories = numberOf(n, v);
                dose.scene.historiesGiven = true;
            });
    t.value(
        "--shards", "--shards K",
        "K independent engine runs of N/K histories each, every one on a\n"
        "generator state of its own; reports the mean and its standard\n"
        "error   (the largest divisor of 120 leaving 1e6 histories each)",
        [&dose](const std::string& n, const std::string& v) { dose.shards = static_cast<int>(integerOf(n, v, 1)); });
    t.value("-j,--jobs", "-j N, --jobs N", jobsHelp,
            [&dose](const std::string& n, const std::string& v) { dose.jobs = static_cast<int>(integerOf(n, v, 1)); });
    t.value(
        "--batches", "--batches K",
        "instead of shards: K engine runs of N/K histories one after\n"
        "another on one random sequence; the mean and its error",
        [&dose](const std::string& n, const std::string& v) { dose.batches = static_cast<int>(integerOf(n, v, 1)); });
    t.path("--rng-state", "--rng-state FILE",
           "generator state, read and written back  (./Ransu.ini if there\n"
           "is one, else the installed initial state; written to ./Ransu.ini)",
           [&dose](const std::string& n, const std::string& file) {
               // An empty path names no file: the run would draw its sequence and then find that
               // it cannot write the state back.
               if (file.empty())
                   throw UsageError(n + ": an empty path names no generator state file");
               dose.rngState = file;
           });
    t.flag("--no-wait",
           "refuse at once (exit status 4) when another run is using the\n"
           "generator state, instead of waiting for it",
           sets(dose.noWait));
    t.value("--seed", "--seed S",
            "instead: a starting state of its own from the seed S, as a\n"
            "table point's (0 to 2^63-1); no state file is read or written",
            [&dose](const std::string& n, const std::string& v) {
                dose.seed = static_cast<std::uint64_t>(integerOf(n, v, 0, std::numeric_limits<long long>::max()));
            });
    t.text("Geometry of the unit:\n");
    t.value("--sid", "--sid CM", "source-to-image distance, 50 to 100 cm  (65)",
            [&dose](const std::string& n, const std::string& v) {
                dose.geometry.sourceImageDistanceCm =
                    numberIn(n, v, Limits::sourceImageDistanceCm, "the source-to-image distance in cm");
            });
    t.value("--gap", "--gap MM",
            "phantom's lower surface to the image plane, whole mm,\n"
            "0 to 50                                 (0)",
            [&dose](const std::string& n, const std::string& v) {
                dose.geometry.gapMm =
                    wholeNumberIn(n, v, Limits::gapMm, "the gap between the phantom and the image plane in mm");
            });
    t.text("Output:\n");
    t.flag("--pdd", "also print the depth-dose table of every layer", sets(dose.pdd));
    t.flag("--json", "print everything as one JSON object", sets(dose.json));
    addInstallationOption(t, setup, "--quiet", true);
    addInstallationOption(t, setup, "--keep", true);
    t.text("Installation:\n");
    addInstallationOption(t, setup, "--data-dir", true);
    t.flag("--sub-tolvan-6",
           "run sub_Tolvan_6 itself instead of tolvan-engine (the classic\n"
           "configuration only; no figures per incident air kerma)",
           sets(dose.subTolvan6));
    addInstallationOption(t, setup, "--engine", true);
    addInstallationOption(t, setup, "--tolvan-engine", true);
    t.text("Exit status: 0 done, 1 a file or a result could not be used or the report could not\n"
           "be written, 2 a usage error, 3 the engine failed, 4 the generator state is in use by\n"
           "another run (--no-wait), 130 interrupted.\n");
}

// The installation options that tables, shard and merge share with dose; their --help
// names them in one line.
void addInstallationOptions(OptionTable& t, Installation& setup)
{
    for (const char* name : {"--quiet", "--keep", "--data-dir", "--engine", "--tolvan-engine"})
        addInstallationOption(t, setup, name, false);
}

// The options of tables, in the order --help shows them.
void addTablesOptions(OptionTable& t, CommandLine& line)
{
    TablesOptions& tables = line.tables;
    t.text("tolvan-batch tables: writes MoMo.data, MoRh.data, W-Rh.data and W-Al.data, the maximum\n"
           "glandular dose and AGD per 1 mGy of air kerma for 20 to 50 mm, 10 to 70 % and 24 to 34 kV\n"
           "(tilt 6 degrees, target angle 16 degrees, Be 0.8 mm, polycarbonate 1.5 mm).\n");
    t.path("--out", "--out DIR", "folder of the four files                (.)",
           [&tables](const std::string&, const std::string& v) { tables.outputDirectory = v; });
    t.value("-j,--jobs", "-j N, --jobs N", jobsHelp, [&tables](const std::string& n, const std::string& v) {
        tables.jobs = static_cast<int>(integerOf(n, v, 1));
    });
    t.value("--histories", "--histories N", "histories per table point, 1 to 1e18    (2e8)",
            [&tables](const std::string& n, const std::string& v) {
                tables.historiesPerPoint = numberOf(n, v);
                if (tables.historiesPerPoint < 1.0)
                    throw UsageError(n + ": fewer than one history per point");
                if (tables.historiesPerPoint > mostHistoriesPerRun)
                    throw UsageError(n + ": more than 1e18 histories per point");
                if (tables.historiesPerPoint != std::floor(tables.historiesPerPoint)) {
                    throw UsageError(n + " " + shortestText(tables.historiesPerPoint) +
                                     ": not a whole number of histories");
                }
            });
    t.value("--shards", "--shards K",
            "K engine runs per point of N/K histories each, the point their\n"
            "mean                                    (1)",
            [&tables](const std::string& n, const std::string& v) {
                tables.shardsPerPoint = static_cast<int>(integerOf(n, v, 1));
            });
    t.value("--seed", "--seed S", "seed of every point's generator state   (20240601)",
            [&tables](const std::string& n, const std::string& v) {
                tables.seed = static_cast<std::uint64_t>(integerOf(n, v, 0, std::numeric_limits<long long>::max()));
            });
    t.value("--combinations", "--combinations LIST", "a part of MoMo,MoRh,W-Rh,W-Al",
            [&tables](const std::string& n, const std::string& v) {
                tables.combinations = listOf(v);
                for (const std::string& c : tables.combinations) {
                    if (c != "MoMo" && c != "MoRh" && c != "W-Rh" && c != "W-Al")
                        throw UsageError(n + " " + c + ": must be MoMo, MoRh, W-Rh or W-Al");
                }
            });
    t.value("--thicknesses", "--thicknesses LIST", "mm, 9 to 50, instead of 20,30,40,50",
            [&tables](const std::string& n, const std::string& v) {
                tables.thicknessesMm = integerListOf(n, v, tolvan::job::JobLimits::thicknessMm.lowest);
                for (int mm : tables.thicknessesMm) {
                    if (mm > 50)
                        throw UsageError(n + " " + std::to_string(mm) + ": the thickness must be up to 50 mm");
                }
            });
    t.value("--glandulars", "--glandulars LIST", "%, 10, 20, ... 100, instead of 10,30,50,70",
            [&tables](const std::string& n, const std::string& v) {
                tables.glandularPercents = integerListOf(n, v, 10);
                for (int percent : tables.glandularPercents) {
                    if (percent % 10 != 0 || percent > 100)
                        throw UsageError(n + " " + std::to_string(percent) + ": must be 10, 20, ... or 100");
                }
            });
    t.value("--kvs", "--kvs LIST", "kV, 15 to 50, up to six, instead of 24,26,28,30,32,34",
            [&tables](const std::string& n, const std::string& v) {
                tables.tubeVoltages = integerListOf(n, v, 15);
                for (int kv : tables.tubeVoltages) {
                    if (kv > 50)
                        throw UsageError(n + " " + std::to_string(kv) + ": the tube voltage must be up to 50 kV");
                }
            });
    addInstallationOptions(t, line.setup);
    t.text("  --quiet, --keep, --data-dir DIR, --engine PATH as for dose\n"
           "Every point runs with its own generator state, derived from the seed and the point\n"
           "(see dose/README.md), so the tables do not depend on -j.\n");
}

// The options of shard and merge (--partial for merge only), and the text of plan's --help.
void addPlanStepOptions(OptionTable& t, CommandLine& line, bool merge)
{
    t.text("tolvan-batch plan PLAN dose|tables [options]: writes the folder PLAN for running the shards of\n"
           "the calculation elsewhere: PLAN/commands (one line per shard, for GNU parallel) and\n"
           "PLAN/array.sbatch and PLAN/merge.sbatch (a Slurm job array and its merge). Advances\n"
           "./Ransu.ini (or --rng-state) as the calculation run here would.\n"
           "tolvan-batch shard PLAN K: runs shard K (0, 1, ...) and writes PLAN/results/K.json.\n"
           "tolvan-batch merge PLAN: writes what the planned command writes when run here.\n");
    if (merge) {
        t.flag("--partial", "merge: merge the shards there are, naming the missing ones", sets(line.plan.partial));
    } else {
        t.text("  --partial            merge: merge the shards there are, naming the missing ones\n");
    }
    addInstallationOptions(t, line.setup);
    t.text("  --quiet, --keep, --data-dir DIR, --engine PATH, --tolvan-engine PATH for shard and merge,\n"
           "                       as for dose\n"
           "tolvan-batch plan PLAN audit PATH... [audit options]: reads the exams now and plans one shard\n"
           "per distinct exposure that the cache does not hold; each shard computes its exposure into\n"
           "the cache, and the merge is the audit itself (every factor from the cache). The shards and\n"
           "the merge must see the plan's --cache folder.\n");
}

CommandLine helpOf(CommandLine line, std::string text)
{
    line.kind = CommandLine::Command::Help;
    line.helpText = std::move(text);
    return line;
}

CommandLine parseDose(const std::vector<std::string>& arguments, CommandLine line)
{
    OptionTable t = newTable();
    DoseExtras extras;
    addDoseOptions(t, line, extras);
    if (!t.parse(arguments))
        return helpOf(line, t.help());
    DoseOptions& dose = line.dose;
    tolvan::spectrum::ExposureFields& e = dose.exposure;
    // The filters follow the target as the window's target buttons set them.
    const tolvan::spectrum::ExposureFields targetDefaults = tolvan::spectrum::DefaultExposureFields(dose.target);
    e.molybdenum = extras.molybdenum.value_or(targetDefaults.molybdenum);
    e.rhodium = extras.rhodium.value_or(targetDefaults.rhodium);
    if (extras.voltageGiven && !dose.beam.pulses.empty())
        throw UsageError("--kv and --pulses exclude each other (each pulse has its own tube voltage)");
    // The highest pulse's voltage ends the spectrum: the exposure's voltage where one is shown.
    if (!dose.beam.pulses.empty()) {
        const auto highest =
            std::max_element(dose.beam.pulses.begin(), dose.beam.pulses.end(),
                             [](const auto& a, const auto& b) { return a.tubeVoltage < b.tubeVoltage; });
        e.tubeVoltage = shortestText(highest->tubeVoltage);
    }
    checkDose(dose);
    line.kind = CommandLine::Command::Dose;
    return line;
}

CommandLine parseTables(const std::vector<std::string>& arguments, CommandLine line)
{
    OptionTable t = newTable();
    addTablesOptions(t, line);
    if (!t.parse(arguments))
        return helpOf(line, t.help());
    TablesOptions& tables = line.tables;
    if (tables.combinations.empty())
        tables.combinations = {"MoMo", "MoRh", "W-Rh", "W-Al"};
    if (tables.thicknessesMm.empty())
        tables.thicknessesMm = {20, 30, 40, 50};
    if (tables.glandularPercents.empty())
        tables.glandularPercents = {10, 30, 50, 70};
    if (tables.tubeVoltages.empty())
        tables.tubeVoltages = {24, 26, 28, 30, 32, 34};
    if (tables.tubeVoltages.size() > 6)
        throw UsageError("--kvs: the table has room for six tube voltages");
    if (tables.historiesPerPoint > 0 && tables.historiesPerPoint / tables.shardsPerPoint < 1.0) {
        throw UsageError("--histories: fewer than one history per shard");
    }
    line.kind = CommandLine::Command::Tables;
    return line;
}

// plan PLAN dose|tables [...]: the planned command is checked as if it were run now.
CommandLine parsePlan(const std::vector<std::string>& rest, CommandLine line)
{
    if (rest.empty() || rest.front() == "--help" || rest.front() == "-h")
        return helpOf(line, planUsage());
    if (rest.size() < 2)
        throw UsageError("plan " + rest.front() + ": the command to plan is missing (dose or tables)");
    const std::vector<std::string> calculation(rest.begin() + 1, rest.end());
    if (calculation.front() != "dose" && calculation.front() != "tables") {
        throw UsageError("plan: " + calculation.front() + " cannot be planned (dose or tables)");
    }
    for (const std::string& argument : calculation) {
        if (argument.find_first_of("\n\r") != std::string::npos) {
            throw UsageError("plan: an argument holds a line break");
        }
    }
    CommandLine planned = parseCommandLine(calculation, line.executableFolder);
    if (planned.kind == CommandLine::Command::Help)
        return planned;
    if (planned.kind == CommandLine::Command::Dose && planned.dose.batches > 1) {
        throw UsageError("plan: --batches cannot be planned (batches run one after another on one sequence); "
                         "use --shards");
    }
    planned.plan.folder = rest.front();
    planned.plan.calculation = calculation;
    planned.plan.tables = planned.kind == CommandLine::Command::Tables;
    planned.kind = CommandLine::Command::Plan;
    return planned;
}

// shard PLAN K and merge PLAN [--partial], with the installation options.
CommandLine parsePlanStep(const std::string& command, const std::vector<std::string>& rest, CommandLine line)
{
    const bool shard = command == "shard";
    const std::size_t positional = shard ? 2 : 1;
    if (!rest.empty() && (rest.front() == "--help" || rest.front() == "-h"))
        return helpOf(line, planUsage());
    if (rest.size() < positional) {
        throw UsageError(
            command + (shard ? ": the plan folder and the shard index are missing" : ": the plan folder is missing"));
    }
    line.plan.folder = rest[0];
    if (shard)
        line.plan.shard = static_cast<std::size_t>(integerOf("shard", rest[1], 0));
    const std::vector<std::string> options(rest.begin() + static_cast<std::ptrdiff_t>(positional), rest.end());
    OptionTable t = newTable();
    addPlanStepOptions(t, line, !shard);
    if (!t.parse(options))
        return helpOf(line, planUsage());
    // Kept as text: they apply after the options that the plan records.
    for (const std::string& option : options) {
        if (option != "--partial")
            line.plan.installationArguments.push_back(option);
    }
    line.kind = shard ? CommandLine::Command::Shard : CommandLine::Command::Merge;
    return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments, const std::filesystem::path& executableFolder)
{
    CommandLine line;
    line.executableFolder = executableFolder;
    line.setup.dataDirectory = executableFolder;
    line.setup.engine = executableFolder / "sub_Tolvan_6";
    line.setup.tolvanEngine = executableFolder / "tolvan-engine";
    line.helpText = generalUsage();
    if (arguments.empty())
        throw UsageError("a command is missing (dose, tables, plan, shard, merge or audit)");
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help")
        return line;
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "dose")
        return parseDose(rest, line);
    if (command == "tables")
        return parseTables(rest, line);
    if (command == "plan")
        return parsePlan(rest, line);
    if (command == "shard" || command == "merge")
        return parsePlanStep(command, rest, line);
    throw UsageError("unknown command " + command + " (dose, tables, plan, shard, merge or audit)");
}

std::string generalUsage()
{
    return "Usage: tolvan-batch dose [options]     one dose calculation\n"
           "       tolvan-batch tables [options]   the precomputed AGD tables\n"
           "       tolvan-batch plan PLAN dose|tables|audit [options]\n"
           "       tolvan-batch shard PLAN K       the shards of a calculation on many machines\n"
           "       tolvan-batch merge PLAN\n"
           "       tolvan-batch audit PATH... [options]   the dose audit of real exams (audit --help)\n"
           "       tolvan-batch COMMAND --help     the options of COMMAND\n"
           "\n" +
        doseUsage() + "\n" + tablesUsage() + "\n" + planUsage();
}

std::string doseUsage()
{
    CommandLine line;
    DoseExtras extras;
    OptionTable t = newTable();
    addDoseOptions(t, line, extras);
    return t.help();
}

std::string planUsage()
{
    CommandLine line;
    OptionTable t = newTable();
    addPlanStepOptions(t, line, false);
    return t.help();
}

std::string tablesUsage()
{
    CommandLine line;
    OptionTable t = newTable();
    addTablesOptions(t, line);
    return t.help();
}

bool takesPath(const std::string& command, const std::string& option)
{
    CommandLine line;
    OptionTable t = newTable();
    DoseExtras extras;
    if (command == "dose")
        addDoseOptions(t, line, extras);
    else if (command == "tables")
        addTablesOptions(t, line);
    else
        addPlanStepOptions(t, line, true);
    return t.takesPath(option);
}

}  // namespace tolvan::dose
