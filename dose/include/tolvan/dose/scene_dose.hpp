#pragma once
// A dose calculation in a breast scene: the scene file or the command line's scene options
// as one scene description, its materials and spectrum made into the tables tolvan-engine
// reads, one engine run on the generator state of the calculation, and its report.

#include "tolvan/dose/engine_run.hpp"
#include "tolvan/dose/request.hpp"
#include "tolvan/job/scene_file.hpp"
#include "tolvan/job/scene_result_file.hpp"
#include "tolvan/json/json.hpp"
#include "tolvan/spectrum/beam_spectrum.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::dose {

// The scene of the options: the file, or the scene text the options make (semicircle
// radius, skin or adipose layer, plates, body, the phantom's thickness and glandularity,
// the source-to-image distance). Throws tolvan::engine::InputError naming the file, line
// and field, or UsageError naming the option.
tolvan::job::SceneDescription describeScene(const DoseOptions& options);

// Where the tables of the compositions are kept, by the content of the composition:
// $XDG_CACHE_HOME/tolvan/materials, else ~/.cache/tolvan/materials.
std::filesystem::path materialCacheDirectory();

// The job of a description: every composition a table of the cache (made with xraylib by the
// preparation step, physics-data/material_tables.py beside the data, when not there yet),
// the spectrum a table (the options' beam as the slab's calculation takes it: beamOf and
// computeDoseBeam, its HVL and any --match-hvl in the slab's geometry, the fluence through
// 0.1 mm of air; or a spectrum file put on the 0.2 keV grid) or a single energy. `Files` gets
// the files the job reads, as (folder, name). Throws UsageError where the beam cannot be
// computed or matched, and for --match-hvl, --pulses, --cu or --sn with a spectrum file or a
// single energy (naming both), before any table is made.
struct PreparedScene {
    tolvan::job::SceneDescription job;
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    std::string spectrumNote;                                                  // what the report says of the spectrum
    std::optional<double> halfValueLayerMm;                                    // of the spectrum model's beam
    std::optional<tolvan::spectrum::HalfValueLayerMatch> halfValueLayerMatch;  // with --match-hvl
    // The spectrum model's beam: exposureText and beamText; beamConditionsJson with addBeamJson's
    // "pulses" (both empty for a spectrum file or a single energy).
    std::string beamText;
    tolvan::json::Json beamJson;
};
PreparedScene prepareScene(const Installation& setup, const DoseOptions& options);

struct SceneDoseReport {
    PreparedScene scene;
    tolvan::job::SceneResult result;  // of all the shards, merged by their sums
    std::size_t shards = 1;
    std::string stateNote;
};

// Runs the scene's job in shards (the slab's count and states: --shards K, else the default
// count of the histories), each in a fresh folder, at most --jobs at once, and merges them by
// their sums; a sweep's shards each run every projection. One shard runs on the calculation's
// state and writes the engine's next state back; two or more on states derived from it, the
// next state written before they run. Throws EngineFailure, UsageError (--batches),
// tolvan::engine::InputError.
SceneDoseReport runSceneDose(const Installation& setup, const DoseOptions& options);

// The shards of a scene calculation of `histories`: --shards K, else the slab's default count
// for them; UsageError for fewer than one history per shard.
std::size_t sceneShardCount(const DoseOptions& options, double histories);

// The engine run of shard `index` of `shards` of a prepared scene, on `generatorState`: its
// part of the histories (whole numbers that add up to the scene's).
JobInputs sceneShardInputs(const PreparedScene& scene, std::size_t index, std::size_t shards,
                           const std::string& generatorState);

// The shards' results merged by their sums, as one run of all their photons.
tolvan::job::SceneResult mergeSceneShards(const Installation& setup, const PreparedScene& scene,
                                          const std::vector<tolvan::job::SceneResult>& results);

// The files a plan of a scene keeps, as (name in the plan folder, content): the scene file and
// the spectrum file it (or --spectrum-file) names, so that a shard or the merge can refuse a
// file changed since the plan. Empty for a scene of the command line without a spectrum file.
std::vector<std::pair<std::string, std::string>> sceneFilesOfPlan(const DoseOptions& options);

// Throws UsageError when the scene or spectrum file differs from the plan's copy in `planFolder`.
void checkSceneFilesOfPlan(const DoseOptions& options, const std::filesystem::path& planFolder);

std::string sceneDoseReportText(const SceneDoseReport& report);
// The same figures as one JSON object (--json).
std::string sceneDoseReportJson(const SceneDoseReport& report);

}  // namespace tolvan::dose
