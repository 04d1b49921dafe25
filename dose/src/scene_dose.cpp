#include "tolvan/dose/scene_dose.hpp"

#include "tolvan/dose/dose_beam.hpp"
#include "tolvan/dose/engine_process.hpp"
#include "tolvan/dose/engine_run.hpp"
#include "tolvan/dose/generator_state.hpp"
#include "tolvan/dose/job_calculation.hpp"
#include "tolvan/dose/run_directory.hpp"
#include "tolvan/dose/shard_runner.hpp"
#include "tolvan/dose/spectrum_file.hpp"
#include "tolvan/dose/supplied_tables.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/number_pattern.hpp"
#include "tolvan/format/numeric_value.hpp"
#include "tolvan/hash/fnv1a.hpp"
#include "tolvan/job/job_file.hpp"
#include "tolvan/job/scene_run.hpp"
#include "tolvan/process/child_process.hpp"
#include "tolvan/spectrum/geometry_spectrum.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

#include <unistd.h>

namespace tolvan::dose {

namespace {

using tolvan::job::MaterialSpec;
using tolvan::job::SceneDescription;
using tolvan::job::SpectrumSpec;

std::string text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string sceneTextOfOptions(const DoseOptions& o)
{
    const SceneOptions& s = o.scene;
    std::string t = "tolvan scene 1\n";
    const std::string breast = s.breast.value_or("semicircle");
    t += "breast " + breast + "\n";
    if (breast == "semicircle")
        t += "radius_mm " + text(s.radiusMm.value_or(100.0)) + "\n";
    t += "thickness_mm " + o.phantom.thicknessMm + "\n";
    t += "glandular_percent " + o.phantom.glandularPercent + "\n";
    if (s.skinMm)
        t += "skin_mm " + text(*s.skinMm) + "\n";
    else if (o.geometry.shellMm > 0)
        t += "adipose_layer_mm " + std::to_string(o.geometry.shellMm) + "\n";
    if (s.platesMm)
        t += "paddle_mm " + text(*s.platesMm) + "\nsupport_mm " + text(*s.platesMm) + "\n";
    t += "gap_mm " + std::to_string(o.geometry.gapMm) + "\n";
    t += std::string("body ") + (s.body ? "on" : "off") + "\n";
    t += "source_mm 0 0 " + text(o.geometry.sourceImageDistanceCm * 10.0) + "\n";
    t += "histories " + text(o.histories) + "\n";
    return t;
}

// The canonical text of a composition, which names its tables in the cache; the method's
// edition first, so that tables made otherwise are never taken for these.
std::string compositionKey(const MaterialSpec& m)
{
    std::string key = "material tables 2; density " + text(m.density);
    for (const auto& [z, w] : m.elements)
        key += " " + std::string(tolvan::job::elementSymbol(z)) + " " + text(w);
    return key;
}

std::string compositionTableName(const MaterialSpec& m)
{
    return "Composition_" + tolvan::hash::fnv1aHex(compositionKey(m));
}

// Makes the tables of a composition in the cache unless they are there: the preparation
// step's xraylib tool, written beside the data.
void makeCompositionTables(const Installation& setup, const MaterialSpec& m, const std::string& name)
{
    const std::filesystem::path cache = materialCacheDirectory();
    if (std::filesystem::exists(cache / (name + ".dat")) && std::filesystem::exists(cache / (name + "_Muen.dat")))
        return;
    std::filesystem::create_directories(cache);
    const std::filesystem::path tool = setup.dataDirectory / "physics-data" / "material_tables.py";
    if (!std::filesystem::exists(tool))
        throw std::runtime_error("the tool that makes a composition's tables, " + tool.string() + ", is missing");
    // Written to a folder of this process's own first, then moved in: a cache never holds half
    // a table, and two calculations making the same tables at once each move in a whole one.
    const std::filesystem::path staging = cache / (name + ".making-" + std::to_string(::getpid()));
    std::filesystem::remove_all(staging);
    std::vector<std::string> arguments{tool.string(), staging.string(), name, text(m.density)};
    for (const auto& [z, w] : m.elements) {
        arguments.push_back(tolvan::job::elementSymbol(z));
        arguments.push_back(text(w));
    }
    tolvan::process::StartOptions start;
    start.output = tolvan::process::Stream::Null;
    tolvan::process::ChildProcess maker("/usr/bin/python3", arguments, start);
    const tolvan::process::Ending ending = maker.wait();
    if (!ending.succeeded())
        throw std::runtime_error("the tables of the composition " + compositionKey(m) + " could not be made (" +
                                 ending.describe() + "; is python3-xraylib installed?)");
    for (const char* suffix : {".dat", "_Muen.dat"})
        std::filesystem::rename(staging / (name + suffix), cache / (name + suffix));
    std::filesystem::remove_all(staging);
}

// The emission-angle columns toward the nipple that the field needs from the focal spot.
int columnsOfField(const tolvan::engine::scene::Scene& s)
{
    const auto& p = s.source.position;
    const double reach = std::max(s.source.yHigh - p[1], 0.0);
    const double degrees = std::atan(reach / p[2]) * 180.0 / std::numbers::pi;
    return std::min(static_cast<int>(std::floor(degrees)) + 1, 90);
}

// A spectrum given as a file or as one energy is used as it is: the options that shape the
// spectrum model's beam would have nothing to act on, and are refused rather than left out.
void refuseModelBeamOptions(const DoseOptions& options, const std::string& spectrum, const std::string& source)
{
    const BeamOptions& b = options.beam;
    const std::pair<bool, const char*> modelOnly[] = {
        {b.matchHvlMm.has_value(), "--match-hvl"},
        {!b.pulses.empty(), "--pulses"},
        {tolvan::format::NumericValue(b.copperMm) != 0.0, "--cu"},
        {tolvan::format::NumericValue(b.tinMm) != 0.0, "--sn"},
    };
    for (const auto& [given, option] : modelOnly) {
        if (given) {
            throw UsageError(std::string(option) + ": " + spectrum + " is used as it is, and " + option +
                             " belongs to the spectrum model's beam only: give " + option + " or " + source +
                             ", not both");
        }
    }
}

// The scene's spectrum: a file put on the 0.2 keV grid, one energy, or the spectrum model's
// beam of the options (target, filters, pulses, matched to --match-hvl where given), as the
// slab's calculation takes it.
void prepareSpectrum(const Installation& setup, const DoseOptions& options, PreparedScene& prepared)
{
    SceneDescription& job = prepared.job;
    SpectrumSpec& spectrum = job.spectrum;
    std::optional<std::filesystem::path> spectrumFile = options.scene.spectrumFile;
    if (spectrumFile) {
        refuseModelBeamOptions(options, "the spectrum of --spectrum-file " + spectrumFile->string(), "--spectrum-file");
    } else if (spectrum.form == SpectrumSpec::Form::File) {
        spectrumFile = options.scene.file->parent_path() / spectrum.file;
        refuseModelBeamOptions(options, "the spectrum file " + spectrum.file + " of the scene file",
                               "a scene file with 'spectrum model' (--scene " + options.scene.file->string() +
                                   ", line " + std::to_string(spectrum.line) + ")");
    } else if (spectrum.form == SpectrumSpec::Form::Energy) {
        refuseModelBeamOptions(options, "the single energy of " + text(spectrum.energy) + " keV of the scene file",
                               "a scene file with 'spectrum model' (--scene " + options.scene.file->string() +
                                   ", line " + std::to_string(spectrum.line) + ")");
    }
    if (spectrumFile) {
        const RebinnedSpectrum r = readSpectrumFile(*spectrumFile);
        spectrum.form = SpectrumSpec::Form::Table;
        spectrum.columns.assign(1, r.weights);
        prepared.spectrumNote = "spectrum file " + spectrumFile->string() + ": " + std::to_string(r.lines) +
            " lines, mean energy " + text(r.fileMeanKeV) + " keV; on the 0.2 keV grid " + text(r.gridMeanKeV) +
            " keV (shift " + text(r.gridMeanKeV - r.fileMeanKeV) + " keV); no heel effect";
        return;
    }
    if (spectrum.form != SpectrumSpec::Form::Model) {
        prepared.spectrumNote = "single energy " + text(spectrum.energy) + " keV";
        return;
    }
    namespace sp = tolvan::spectrum;
    const sp::DataTables tables = loadSuppliedTables(setup.dataDirectory);
    constexpr int halfValueLayerColumns = 15;  // the spectrum window's, column 6 among them
    // The HVL, and the matching to --match-hvl, in the geometry the slab's are measured in:
    // angle column 6 through the compression plate and the air from the focal spot to the
    // breast's upper surface.
    sp::BeamGeometry atBreast;
    atBreast.thickness = job.scene.breast.thickness;
    atBreast.gap = 0.0;
    atBreast.sourceImageDistance =
        atBreast.thickness + job.scene.source.position[2] - tolvan::engine::scene::breastTop(job.scene);
    // The air between the focal spot and the breast is part of the scene: the fluence the
    // engine samples passes 0.1 mm of the model's air only, and the matching aluminium.
    sp::BeamGeometry inScene;
    inScene.thickness = job.scene.breast.thickness;
    inScene.gap = 0.0;
    inScene.sourceImageDistance = inScene.thickness + 0.01;
    sp::GeometrySpectrum fluence;
    try {
        const DoseBeamSpectrum measured = computeDoseBeam(tables, options, atBreast, halfValueLayerColumns);
        sp::Beam beam = beamOf(options);
        if (measured.match)
            beam.conditions.matchingAluminium = measured.match->addedAluminiumMm * 0.1;
        fluence = sp::computeBeamSpectrum(tables, beam, inScene, columnsOfField(job.scene));
        prepared.halfValueLayerMm = sp::ComputeHalfValueLayer(measured.spectrum, tables);
        prepared.halfValueLayerMatch = measured.match;
    } catch (const sp::SpectrumError& error) {
        throw UsageError(std::string("the exposure given cannot be computed: ") + error.what());
    }
    spectrum.form = SpectrumSpec::Form::Table;
    const SpectrumColumns columns = storedColumns(fluence);
    spectrum.columns.assign(columns.begin(), columns.end());
    prepared.beamText = exposureText(options) + beamText(options, prepared.halfValueLayerMatch);
    prepared.beamJson = beamConditionsJson(options);
    addBeamJson(prepared.beamJson, options);
    const std::string voltage = options.beam.pulses.empty() ? options.exposure.tubeVoltage + " kV"
                                                            : std::to_string(options.beam.pulses.size()) + " pulses";
    prepared.spectrumNote = "spectrum model: " + voltage + ", " + std::to_string(columns.size()) +
        " emission-angle columns toward the nipple";
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::filesystem::path materialCacheDirectory()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tolvan" / "materials";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".cache" / "tolvan" / "materials";
}

SceneDescription describeScene(const DoseOptions& options)
{
    const SceneOptions& s = options.scene;
    if (s.breast && *s.breast != "semicircle" && *s.breast != "slab")
        throw UsageError("--breast " + *s.breast + ": must be semicircle or slab");
    SceneDescription d;
    if (!s.file) {
        d = tolvan::job::parseScene(sceneTextOfOptions(options), tolvan::job::SceneText::File,
                                    "the scene of the command line");
    } else {
        if (s.breast || s.radiusMm || s.skinMm || s.platesMm || s.body)
            throw UsageError("--scene: the scene file describes the breast; --breast, --radius, --skin, --plates and "
                             "--body describe one without a file");
        d = tolvan::job::readSceneFile(*s.file);
        if (s.historiesGiven)
            d.histories = options.histories;
    }
    // The command line's sweep options change the file's sweep; its focal spot at 0° is the scene's.
    if (options.sweep.given())
        d.sweep = sweepOf(options.sweep, d.scene.source.position[2] * 10.0, d.sweep);
    return d;
}

PreparedScene prepareScene(const Installation& setup, const DoseOptions& options)
{
    PreparedScene prepared;
    prepared.job = describeScene(options);
    SceneDescription& job = prepared.job;
    // The spectrum before the materials: a beam that cannot be computed is refused before a
    // composition's tables are made.
    prepareSpectrum(setup, options, prepared);
    std::set<std::pair<std::filesystem::path, std::string>> files;
    for (MaterialSpec& m : job.materials) {
        if (m.form == MaterialSpec::Form::Composition) {
            const std::string name = compositionTableName(m);
            makeCompositionTables(setup, m, name);
            m = MaterialSpec{};
            m.form = MaterialSpec::Form::Table;
            m.table = name;
            files.insert({materialCacheDirectory(), name + ".dat"});
            files.insert({materialCacheDirectory(), name + "_Muen.dat"});
        } else if (m.form == MaterialSpec::Form::Table) {
            files.insert({setup.dataDirectory, m.table + ".dat"});
            files.insert({setup.dataDirectory, m.table + "_Muen.dat"});
        } else {
            for (int p = 0; p <= 100; p += 10)
                files.insert({setup.dataDirectory, "Glandular_" + std::to_string(p) + ".dat"});
            files.insert({setup.dataDirectory, "Breast_Muen.dat"});
            files.insert({setup.dataDirectory, "Breast_Muen_0.dat"});
        }
    }
    prepared.files.assign(files.begin(), files.end());
    return prepared;
}

// The shards' histories: the scene's, in whole numbers that add up to it.
std::vector<double> shardHistories(double histories, std::size_t shards)
{
    return tolvan::engine::splitHistories(std::vector<double>(shards, 1.0), histories);
}

std::size_t sceneShardCount(const DoseOptions& options, double histories)
{
    const std::size_t shards =
        options.shards > 0 ? static_cast<std::size_t>(options.shards) : defaultShardCount(histories);
    if (histories < static_cast<double>(shards))
        throw UsageError("--shards " + std::to_string(shards) + ": fewer than one history per shard");
    return shards;
}

JobInputs sceneShardInputs(const PreparedScene& scene, std::size_t index, std::size_t shards,
                           const std::string& generatorState)
{
    JobInputs inputs;
    inputs.scene = std::make_shared<SceneRun>(SceneRun{scene.job, scene.files});
    inputs.histories = shardHistories(scene.job.histories, shards)[index];
    inputs.generatorState = generatorState;
    return inputs;
}

tolvan::job::SceneResult mergeSceneShards(const Installation& setup, const PreparedScene& scene,
                                          const std::vector<tolvan::job::SceneResult>& results)
{
    if (results.size() == 1)
        return results.front();
    // The tables are read from a folder that holds them all (data folder and composition cache).
    RunDirectory tables(setup.keep);
    std::map<std::filesystem::path, std::vector<std::string>> byFolder;
    for (const auto& [folder, name] : scene.files)
        byFolder[folder].push_back(name);
    for (const auto& [folder, names] : byFolder)
        tables.stageFiles(folder, names);
    tolvan::job::SceneDescription job = scene.job;
    job.histories =
        shardHistories(scene.job.histories, results.size()).front();  // the projections a shard's sweep holds
    return tolvan::job::mergeSceneResults(tables.path(), job, results);
}

namespace {

// The scene file and the spectrum file of the options: (name in a plan folder, path).
std::vector<std::pair<std::string, std::filesystem::path>> sceneFilePaths(const DoseOptions& options)
{
    std::vector<std::pair<std::string, std::filesystem::path>> paths;
    if (options.scene.file) {
        paths.emplace_back("scene-file", *options.scene.file);
        const SceneDescription d = tolvan::job::readSceneFile(*options.scene.file);
        if (!options.scene.spectrumFile && d.spectrum.form == SpectrumSpec::Form::File)
            paths.emplace_back("scene-spectrum-file", options.scene.file->parent_path() / d.spectrum.file);
    }
    if (options.scene.spectrumFile)
        paths.emplace_back("scene-spectrum-file", *options.scene.spectrumFile);
    return paths;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> sceneFilesOfPlan(const DoseOptions& options)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, path] : sceneFilePaths(options))
        files.emplace_back(name, fileText(path));
    return files;
}

void checkSceneFilesOfPlan(const DoseOptions& options, const std::filesystem::path& planFolder)
{
    for (const auto& [name, path] : sceneFilePaths(options)) {
        if (fileText(path) != fileText(planFolder / name))
            throw UsageError(path.string() +
                             ": changed since the plan was made (its copy: " + (planFolder / name).string() + ")");
    }
}

SceneDoseReport runSceneDose(const Installation& setup, const DoseOptions& options)
{
    SceneDoseReport report;
    report.scene = prepareScene(setup, options);
    checkEngineRuns(setup.tolvanEngine, "tolvan-engine");
    const std::size_t shards = sceneShardCount(options, report.scene.job.histories);
    std::unique_ptr<tolvan::exchange::GeneratorStateLock> lock;
    StateSource source;
    if (options.seed) {
        source.text = seededState(*options.seed, seededDoseName);
    } else {
        HeldState held = holdStartingState(options.rngState, setup.dataDirectory, !options.noWait);
        lock = std::move(held.lock);
        source = std::move(held.source);
        report.stateNote = source.note;
    }
    std::vector<JobInputs> runs;
    for (std::size_t k = 0; k < shards; ++k) {
        std::string state;
        if (shards == 1)
            state = source.text;
        else if (options.seed)
            state = seededShardState(*options.seed, seededDoseName, std::to_string(k));
        else
            state = shardState(source.readFrom, std::to_string(k));
        runs.push_back(sceneShardInputs(report.scene, k, shards, state));
    }
    // As for the slab: two or more shards leave the next calculation a state of its own,
    // written before they run; one shard hands on the engine's own next state.
    if (shards > 1 && !options.seed) {
        writeBackState(source.writeBackTo, shardState(source.readFrom, nextStateTag));
        lock.reset();
    }
    const std::vector<JobOutcome> outcomes = runShards(setup, runs, options.jobs, "tolvan-engine");
    report.shards = shards;
    std::vector<tolvan::job::SceneResult> results;
    for (const JobOutcome& outcome : outcomes)
        results.push_back(*outcome.scene);
    report.result = mergeSceneShards(setup, report.scene, results);
    if (shards == 1 && !options.seed)
        writeBackState(source.writeBackTo, outcomes.front().generatorState);
    return report;
}

std::string sceneDoseReportText(const SceneDoseReport& report)
{
    const auto& s = report.scene.job.scene;
    const auto& r = report.result;
    const auto& d = r.doses;
    std::ostringstream out;
    const auto pm = [](const tolvan::engine::scene::MeanAndError& v, const char* unit) {
        char text[96];
        std::snprintf(text, sizeof text, "%.6g +- %.2g%s", v.mean, v.standardError, unit);
        return std::string(text);
    };
    const bool slab = s.breast.shape == tolvan::engine::scene::BreastShape::Slab;
    out << "Scene: " << (slab ? "slab" : "semicircle of radius " + text(s.breast.radius * 10) + " mm") << ", "
        << text(s.breast.thickness * 10) << " mm thick, " << (report.scene.job.skinLayer ? "skin" : "adipose layer")
        << " " << text(s.breast.outerLayer * 10) << " mm; paddle " << text(s.paddle.thickness * 10) << " mm, support "
        << text(s.support.thickness * 10) << " mm, body " << (s.body ? "on" : "off") << "; focal spot at ("
        << text(s.source.position[0] * 10) << ", " << text(s.source.position[1] * 10) << ", "
        << text(s.source.position[2] * 10) << ") mm\n";
    out << report.scene.beamText << report.scene.spectrumNote << "\n";
    if (!report.scene.beamText.empty()) {
        const auto& hvl = report.scene.halfValueLayerMm;
        out << "HVL = " << (hvl ? tolvan::format::FormatNumber(*hvl, "0.000") : "(no value)") << " mm Al\n";
    }
    out << r.sums.histories << " histories (photons emitted into the field)"
        << (report.shards > 1 ? " in " + std::to_string(report.shards) + " shards, merged by their sums" : "") << "\n";
    out << "Energy imparted per history: interior " << pm(d.interiorEnergy, " eV") << ", outer layer "
        << pm(d.outerLayerEnergy, " eV") << "\n";
    for (std::size_t v = 0; v < d.volumeOfInterestEnergy.size(); ++v)
        out << "  volume of interest " << v + 1 << ": " << pm(d.volumeOfInterestEnergy[v], " eV") << "\n";
    out << "Incident air kerma at (" << text(s.referencePoint[0] * 10) << ", " << text(s.referencePoint[1] * 10) << ", "
        << text(s.referencePoint[2] * 10) << ") mm: " << text(d.incidentAirKerma) << " mGy per history\n";
    if (!r.projections.empty()) {
        const auto& sweep = report.scene.job.sweep;
        const std::string angles = r.projections.size() == 1
            ? "1 projection at " + text(r.projections.front().angleDeg)
            : std::to_string(r.projections.size()) + " projections from " + text(r.projections.front().angleDeg) +
                " to " + text(r.projections.back().angleDeg);
        out << "Tomosynthesis: " << angles << " degrees about the axis " << text(sweep.axisHeightMm)
            << " mm above the image plane; the energies per history are the sweep's (over all its photons), the "
               "incident air kerma that of the tube at 0 degrees, and the doses per 1 mGy of it with the whole "
               "sweep's tube loading (Dance, Young and van Engen 2011)\n";
    }
    out << "Per 1 mGy of incident air kerma" << (r.projections.empty() ? "" : " at 0 degrees (whole sweep)")
        << ": glandular-tissue dose (AGD) " << pm(d.glandularDose, " mGy") << ", interior "
        << pm(d.interiorDose, " mGy") << ", outer layer " << pm(d.outerLayerDose, " mGy") << "\n";
    if (!r.projections.empty()) {
        out << "Projections (each per 1 mGy of its own incident air kerma at the reference point):\n";
        out << "  angle deg  share     histories  focal spot x, z mm   kerma mGy/history  AGD per own kerma       "
               "interior eV/history\n";
        for (const auto& p : r.projections) {
            char line[256];
            std::snprintf(line, sizeof line, "  %9.4g  %8.5g  %9llu  %8.2f, %7.2f   %-17.6g  %-22s  %s\n", p.angleDeg,
                          p.share, static_cast<unsigned long long>(p.sums.histories), p.focalSpot[0] * 10,
                          p.focalSpot[2] * 10, p.doses.incidentAirKerma, pm(p.doses.glandularDose, "").c_str(),
                          pm(p.doses.interiorEnergy, "").c_str());
            out << line;
        }
    }
    if (d.airKerma60cm > 0.0)
        out << "Per 1 mGy at 60 cm: glandular-tissue dose (AGD) " << pm(d.glandularDose60cm, " mGy") << ", interior "
            << pm(d.interiorDose60cm, " mGy") << ", outer layer " << pm(d.outerLayerDose60cm, " mGy") << "\n";
    return out.str();
}

std::string sceneDoseReportJson(const SceneDoseReport& report)
{
    using tolvan::json::Json;
    const auto& d = report.result.doses;
    const auto pair = [](const tolvan::engine::scene::MeanAndError& v) {
        return Json{{"mean", v.mean}, {"stderr", v.standardError}};
    };
    const auto pairs = [&pair](const auto& values) {
        Json list = Json::array();
        for (const auto& v : values)
            list.push_back(pair(v));
        return list;
    };
    Json json;
    json["histories"] = report.result.sums.histories;
    json["shards"] = report.shards;
    json["spectrum"] = report.scene.spectrumNote;
    if (!report.scene.beamText.empty()) {
        Json match;
        addHalfValueLayerMatchJson(match, report.scene.halfValueLayerMatch);
        json["beam"] = report.scene.beamJson;
        json["hvl_match"] = match["hvl_match"];
    }
    if (report.scene.halfValueLayerMm)
        json["hvl_mm_al"] = *report.scene.halfValueLayerMm;
    // A sweep's figures are per its 0° kerma; nothing is computed per 60 cm, which is null
    // rather than a dose of 0.
    const bool sweep = !report.result.projections.empty();
    json["incident_air_kerma_mGy"] = d.incidentAirKerma;
    json["air_kerma_60cm_mGy"] = sweep ? Json(nullptr) : Json(d.airKerma60cm);
    json["interior_energy_eV"] = pair(d.interiorEnergy);
    json["outer_layer_energy_eV"] = pair(d.outerLayerEnergy);
    json["volumes_of_interest_eV"] = pairs(d.volumeOfInterestEnergy);
    json["per_incident_air_kerma"] = {{"glandular_tissue_average_dose", pair(d.glandularDose)},
                                      {"interior_dose", pair(d.interiorDose)},
                                      {"outer_layer_dose", pair(d.outerLayerDose)}};
    if (sweep) {
        json["per_60cm_air_kerma"] = nullptr;
    } else {
        json["per_60cm_air_kerma"] = {{"glandular_tissue_average_dose", pair(d.glandularDose60cm)},
                                      {"interior_dose", pair(d.interiorDose60cm)},
                                      {"outer_layer_dose", pair(d.outerLayerDose60cm)}};
    }
    // A sweep: the figures above are the sweep's (the kerma and the doses per it those of the tube
    // at 0° with the whole loading); each projection per its own kerma.
    if (sweep) {
        Json projections = Json::array();
        for (const auto& q : report.result.projections) {
            const auto& o = q.doses;
            Json projection;
            projection["angle_deg"] = q.angleDeg;
            projection["share"] = q.share;
            projection["histories"] = q.sums.histories;
            projection["focal_spot_mm"] = {q.focalSpot[0] * 10, q.focalSpot[1] * 10, q.focalSpot[2] * 10};
            projection["incident_air_kerma_mGy"] = o.incidentAirKerma;
            projection["interior_energy_eV"] = pair(o.interiorEnergy);
            projection["outer_layer_energy_eV"] = pair(o.outerLayerEnergy);
            projection["volumes_of_interest_eV"] = pairs(o.volumeOfInterestEnergy);
            projection["per_own_incident_air_kerma"] = {{"glandular_tissue_average_dose", pair(o.glandularDose)},
                                                        {"interior_dose", pair(o.interiorDose)},
                                                        {"outer_layer_dose", pair(o.outerLayerDose)}};
            projections.push_back(std::move(projection));
        }
        json["sweep"] = {{"axis_height_mm", report.scene.job.sweep.axisHeightMm}, {"projections", projections}};
    }
    return tolvan::json::text(json) + "\n";
}

}  // namespace tolvan::dose
