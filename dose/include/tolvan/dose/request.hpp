#pragma once
// A calculation as the dose library takes it: where the installation is, the exposure, the
// phantom, the unit's geometry and the run (DoseOptions), or the grid of the AGD tables
// (TablesOptions), and the checks that a request passes before any file is written.

#include "tolvan/dose/beam_options.hpp"
#include "tolvan/dose/sweep_request.hpp"
#include "tolvan/spectrum/exposure_conditions.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvan::dose {

// A request that is malformed or refused; what() says what is wrong, for one line after
// "tolvan-batch: ".
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The phantom as the phantom window's entries hold it.
struct PhantomTexts {
    std::string thicknessMm = "50";
    std::string glandularPercent = "50";
};

// Where the supplied files and the engine are, and the options every run shares.
struct Installation {
    std::filesystem::path dataDirectory;  // MUs3.dat, Mo-STP.dat, Glandular_NN.dat, Ransu.ini ...
    std::filesystem::path engine;         // sub_Tolvan_6
    std::filesystem::path tolvanEngine;   // tolvan-engine, for what sub_Tolvan_6 cannot describe
    bool keep = false;                    // keep the temporary working directories
    bool quiet = false;                   // no progress line
};

// Where the phantom lies in the unit; the defaults are the classic configuration's: 65 cm, the phantom on
// the image plane, no adipose shell.
struct GeometryOptions {
    double sourceImageDistanceCm = 65.0;
    int gapMm = 0;    // the phantom's lower surface to the image plane
    int shellMm = 0;  // adipose tissue under the upper and above the lower surface
};

// A breast scene instead of the classic slab: a scene file, or the common scene options.
struct SceneOptions {
    std::optional<std::filesystem::path> file;          // --scene FILE
    std::optional<std::string> breast;                  // --breast semicircle|slab
    std::optional<double> radiusMm;                     // --radius MM
    std::optional<double> skinMm;                       // --skin MM (or --shell MM for an adipose layer)
    std::optional<double> platesMm;                     // --plates MM: paddle and support
    bool body = false;                                  // --body
    std::optional<std::filesystem::path> spectrumFile;  // --spectrum-file FILE
    bool historiesGiven = false;                        // --histories was given
    // Whether the calculation is of a scene (any of the above but the histories).
    bool requested() const { return file || breast || radiusMm || skinMm || platesMm || body || spectrumFile; }
};

struct DoseOptions {
    // The exposure as the spectrum window's fields would hold it: each value is the
    // option's text (checked to be a number), so the files come out as the window's.
    tolvan::spectrum::TargetMaterial target = tolvan::spectrum::TargetMaterial::Molybdenum;
    tolvan::spectrum::ExposureFields exposure;
    // The silver filter in mm, which the window has no field for (the spectrum model has
    // it: ExposureConditions::silver); above 0 it is not the classic configuration.
    std::string silverMm = "0";
    // Copper, tin, pulses and the HVL to match: beyond the window too.
    BeamOptions beam;
    PhantomTexts phantom;  // whole mm 9 ... 110, whole per cent 0 ... 100
    GeometryOptions geometry;
    // The tube's sweep (tomosynthesis); none given: one exposure at 0°. The histories are the
    // whole sweep's.
    SweepOptions sweep;
    double histories = 1e8;
    int batches = 1;
    int shards = 0;  // 0: defaultShardCount of the histories (1 with --batches)
    int jobs = 0;    // engines run at once; 0: the CPUs this process may use (allowedCpus)
    bool pdd = false;
    bool json = false;
    std::optional<std::filesystem::path> rngState;  // none: ./Ransu.ini or the installed state
    // A starting state of its own derived from this seed, as a table point's (the point
    // named "dose"): no state file is read, locked or written back.
    std::optional<std::uint64_t> seed;
    bool noWait = false;  // refuse instead of waiting when another run holds the state
    // Run sub_Tolvan_6 itself instead of tolvan-engine (the classic configuration only).
    bool subTolvan6 = false;
    SceneOptions scene;
};

struct TablesOptions {
    std::filesystem::path outputDirectory = ".";
    int jobs = 0;                  // 0: the CPUs this process may use (allowedCpus)
    double historiesPerPoint = 0;  // 0: the measured default
    int shardsPerPoint = 1;        // engine runs a point is split into
    std::uint64_t seed = 20240601;
    // The grid; the defaults are the grid of the supplied tables.
    std::vector<std::string> combinations;  // "MoMo", "MoRh", "W-Rh", "W-Al"
    std::vector<int> thicknessesMm;
    std::vector<int> glandularPercents;
    std::vector<int> tubeVoltages;
};

// Far below the 9e18 photons of one angle and energy bin that the engine can count.
inline constexpr double mostHistoriesPerRun = 1e18;

// The number of shards a dose calculation runs (1 for --batches: one sequence).
std::size_t shardCount(const DoseOptions& dose);

// The checks of a whole dose request that no single value shows: the tube voltage, the
// mixture the shells leave, the history count per run, batches against shards, and what
// sub_Tolvan_6 and tolvan-engine can run. Throws UsageError naming the option.
void checkDose(const DoseOptions& dose);

}  // namespace tolvan::dose
