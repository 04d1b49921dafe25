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

namespace batch {

namespace {

using tolvan::job::MaterialSpec;
using tolvan::job::SceneDescription;
using tolvan::job::SpectrumSpec;

std::string Text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string SceneTextOfOptions(const DoseOptions& o)
{
    const SceneOptions& s = o.Scene;
    std::string t = "tolvan scene 1\n";
    const std::string breast = s.Breast.value_or("semicircle");
    t += "breast " + breast + "\n";
    if (breast == "semicircle")
        t += "radius_mm " + Text(s.RadiusMm.value_or(100.0)) + "\n";
    t += "thickness_mm " + o.Phantom.ThicknessMm + "\n";
    t += "glandular_percent " + o.Phantom.GlandularPercent + "\n";
    if (s.SkinMm)
        t += "skin_mm " + Text(*s.SkinMm) + "\n";
    else if (o.Geometry.ShellMm > 0)
        t += "adipose_layer_mm " + std::to_string(o.Geometry.ShellMm) + "\n";
    if (s.PlatesMm)
        t += "paddle_mm " + Text(*s.PlatesMm) + "\nsupport_mm " + Text(*s.PlatesMm) + "\n";
    t += "gap_mm " + std::to_string(o.Geometry.GapMm) + "\n";
    t += std::string("body ") + (s.Body ? "on" : "off") + "\n";
    t += "source_mm 0 0 " + Text(o.Geometry.SourceImageDistanceCm * 10.0) + "\n";
    t += "histories " + Text(o.Histories) + "\n";
    return t;
}

// The canonical text of a composition, which names its tables in the cache; the method's
// edition first, so that tables made otherwise are never taken for these.
std::string CompositionKey(const MaterialSpec& m)
{
    std::string key = "material tables 2; density " + Text(m.density);
    for (const auto& [z, w] : m.elements)
        key += " " + std::string(tolvan::job::elementSymbol(z)) + " " + Text(w);
    return key;
}

std::string CompositionTableName(const MaterialSpec& m)
{
    return "Composition_" + tolvan::hash::fnv1aHex(CompositionKey(m));
}

// Makes the tables of a composition in the cache unless they are there: the preparation
// step's xraylib tool, written beside the data.
void MakeCompositionTables(const Installation& setup, const MaterialSpec& m, const std::string& name)
{
    const std::filesystem::path cache = MaterialCacheDirectory();
    if (std::filesystem::exists(cache / (name + ".dat")) && std::filesystem::exists(cache / (name + "_Muen.dat")))
        return;
    std::filesystem::create_directories(cache);
    const std::filesystem::path tool = setup.DataDirectory / "physics-data" / "material_tables.py";
    if (!std::filesystem::exists(tool))
        throw std::runtime_error("the tool that makes a composition's tables, " + tool.string() + ", is missing");
    // Written to a folder of this process's own first, then moved in: a cache never holds half
    // a table, and two calculations making the same tables at once each move in a whole one.
    const std::filesystem::path staging = cache / (name + ".making-" + std::to_string(::getpid()));
    std::filesystem::remove_all(staging);
    std::vector<std::string> arguments{tool.string(), staging.string(), name, Text(m.density)};
    for (const auto& [z, w] : m.elements) {
        arguments.push_back(tolvan::job::elementSymbol(z));
        arguments.push_back(Text(w));
    }
    tolvan::process::StartOptions start;
    start.output = tolvan::process::Stream::Null;
    tolvan::process::ChildProcess maker("/usr/bin/python3", arguments, start);
    const tolvan::process::Ending ending = maker.wait();
    if (!ending.succeeded())
        throw std::runtime_error("the tables of the composition " + CompositionKey(m) + " could not be made (" +
                                 ending.describe() + "; is python3-xraylib installed?)");
    for (const char* suffix : {".dat", "_Muen.dat"})
        std::filesystem::rename(staging / (name + suffix), cache / (name + suffix));
    std::filesystem::remove_all(staging);
}

// The emission-angle columns toward the nipple that the field needs from the focal spot.
int ColumnsOfField(const tolvan::engine::scene::Scene& s)
{
    const auto& p = s.source.position;
    const double reach = std::max(s.source.yHigh - p[1], 0.0);
    const double degrees = std::atan(reach / p[2]) * 180.0 / std::numbers::pi;
    return std::min(static_cast<int>(std::floor(degrees)) + 1, 90);
}

// A spectrum given as a file or as one energy is used as it is: the options that shape the
// spectrum model's beam would have nothing to act on, and are refused rather than left out.
void RefuseModelBeamOptions(const DoseOptions& options, const std::string& spectrum, const std::string& source)
{
    const BeamOptions& b = options.Beam;
    const std::pair<bool, const char*> modelOnly[] = {
        {b.MatchHvlMm.has_value(), "--match-hvl"},
        {!b.Pulses.empty(), "--pulses"},
        {tolvan::format::NumericValue(b.CopperMm) != 0.0, "--cu"},
        {tolvan::format::NumericValue(b.TinMm) != 0.0, "--sn"},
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
void PrepareSpectrum(const Installation& setup, const DoseOptions& options, PreparedScene& prepared)
{
    SceneDescription& job = prepared.Job;
    SpectrumSpec& spectrum = job.spectrum;
    std::optional<std::filesystem::path> spectrumFile = options.Scene.SpectrumFile;
    if (spectrumFile) {
        RefuseModelBeamOptions(options, "the spectrum of --spectrum-file " + spectrumFile->string(), "--spectrum-file");
    } else if (spectrum.form == SpectrumSpec::Form::File) {
        spectrumFile = options.Scene.File->parent_path() / spectrum.file;
        RefuseModelBeamOptions(options, "the spectrum file " + spectrum.file + " of the scene file",
                               "a scene file with 'spectrum model' (--scene " + options.Scene.File->string() +
                                   ", line " + std::to_string(spectrum.line) + ")");
    } else if (spectrum.form == SpectrumSpec::Form::Energy) {
        RefuseModelBeamOptions(options, "the single energy of " + Text(spectrum.energy) + " keV of the scene file",
                               "a scene file with 'spectrum model' (--scene " + options.Scene.File->string() +
                                   ", line " + std::to_string(spectrum.line) + ")");
    }
    if (spectrumFile) {
        const RebinnedSpectrum r = ReadSpectrumFile(*spectrumFile);
        spectrum.form = SpectrumSpec::Form::Table;
        spectrum.columns.assign(1, r.weights);
        prepared.SpectrumNote = "spectrum file " + spectrumFile->string() + ": " + std::to_string(r.lines) +
            " lines, mean energy " + Text(r.fileMeanKeV) + " keV; on the 0.2 keV grid " + Text(r.gridMeanKeV) +
            " keV (shift " + Text(r.gridMeanKeV - r.fileMeanKeV) + " keV); no heel effect";
        return;
    }
    if (spectrum.form != SpectrumSpec::Form::Model) {
        prepared.SpectrumNote = "single energy " + Text(spectrum.energy) + " keV";
        return;
    }
    namespace sp = tolvan::spectrum;
    const sp::DataTables tables = LoadSuppliedTables(setup.DataDirectory);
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
        const DoseBeamSpectrum measured = ComputeDoseBeam(tables, options, atBreast, halfValueLayerColumns);
        sp::Beam beam = BeamOf(options);
        if (measured.Match)
            beam.conditions.matchingAluminium = measured.Match->addedAluminiumMm * 0.1;
        fluence = sp::computeBeamSpectrum(tables, beam, inScene, ColumnsOfField(job.scene));
        prepared.HalfValueLayerMm = sp::ComputeHalfValueLayer(measured.Spectrum, tables);
        prepared.HalfValueLayerMatch = measured.Match;
    } catch (const sp::SpectrumError& error) {
        throw UsageError(std::string("the exposure given cannot be computed: ") + error.what());
    }
    spectrum.form = SpectrumSpec::Form::Table;
    const SpectrumColumns columns = StoredColumns(fluence);
    spectrum.columns.assign(columns.begin(), columns.end());
    prepared.BeamText = ExposureText(options) + BeamText(options, prepared.HalfValueLayerMatch);
    prepared.BeamJson = BeamConditionsJson(options);
    AddBeamJson(prepared.BeamJson, options);
    const std::string voltage = options.Beam.Pulses.empty() ? options.Exposure.tubeVoltage + " kV"
                                                            : std::to_string(options.Beam.Pulses.size()) + " pulses";
    prepared.SpectrumNote = "spectrum model: " + voltage + ", " + std::to_string(columns.size()) +
        " emission-angle columns toward the nipple";
}

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::filesystem::path MaterialCacheDirectory()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tolvan" / "materials";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".cache" / "tolvan" / "materials";
}

SceneDescription DescribeScene(const DoseOptions& options)
{
    const SceneOptions& s = options.Scene;
    if (s.Breast && *s.Breast != "semicircle" && *s.Breast != "slab")
        throw UsageError("--breast " + *s.Breast + ": must be semicircle or slab");
    SceneDescription d;
    if (!s.File) {
        d = tolvan::job::parseScene(SceneTextOfOptions(options), tolvan::job::SceneText::File,
                                    "the scene of the command line");
    } else {
        if (s.Breast || s.RadiusMm || s.SkinMm || s.PlatesMm || s.Body)
            throw UsageError("--scene: the scene file describes the breast; --breast, --radius, --skin, --plates and "
                             "--body describe one without a file");
        d = tolvan::job::readSceneFile(*s.File);
        if (s.HistoriesGiven)
            d.histories = options.Histories;
    }
    // The command line's sweep options change the file's sweep; its focal spot at 0° is the scene's.
    if (options.Sweep.Given())
        d.sweep = SweepOf(options.Sweep, d.scene.source.position[2] * 10.0, d.sweep);
    return d;
}

PreparedScene PrepareScene(const Installation& setup, const DoseOptions& options)
{
    PreparedScene prepared;
    prepared.Job = DescribeScene(options);
    SceneDescription& job = prepared.Job;
    // The spectrum before the materials: a beam that cannot be computed is refused before a
    // composition's tables are made.
    PrepareSpectrum(setup, options, prepared);
    std::set<std::pair<std::filesystem::path, std::string>> files;
    for (MaterialSpec& m : job.materials) {
        if (m.form == MaterialSpec::Form::Composition) {
            const std::string name = CompositionTableName(m);
            MakeCompositionTables(setup, m, name);
            m = MaterialSpec{};
            m.form = MaterialSpec::Form::Table;
            m.table = name;
            files.insert({MaterialCacheDirectory(), name + ".dat"});
            files.insert({MaterialCacheDirectory(), name + "_Muen.dat"});
        } else if (m.form == MaterialSpec::Form::Table) {
            files.insert({setup.DataDirectory, m.table + ".dat"});
            files.insert({setup.DataDirectory, m.table + "_Muen.dat"});
        } else {
            for (int p = 0; p <= 100; p += 10)
                files.insert({setup.DataDirectory, "Glandular_" + std::to_string(p) + ".dat"});
            files.insert({setup.DataDirectory, "Breast_Muen.dat"});
            files.insert({setup.DataDirectory, "Breast_Muen_0.dat"});
        }
    }
    prepared.Files.assign(files.begin(), files.end());
    return prepared;
}

// The shards' histories: the scene's, in whole numbers that add up to it.
std::vector<double> ShardHistories(double histories, std::size_t shards)
{
    return tolvan::engine::splitHistories(std::vector<double>(shards, 1.0), histories);
}

std::size_t SceneShardCount(const DoseOptions& options, double histories)
{
    const std::size_t shards =
        options.Shards > 0 ? static_cast<std::size_t>(options.Shards) : DefaultShardCount(histories);
    if (histories < static_cast<double>(shards))
        throw UsageError("--shards " + std::to_string(shards) + ": fewer than one history per shard");
    return shards;
}

JobInputs SceneShardInputs(const PreparedScene& scene, std::size_t index, std::size_t shards,
                           const std::string& generatorState)
{
    JobInputs inputs;
    inputs.Scene = std::make_shared<SceneRun>(SceneRun{scene.Job, scene.Files});
    inputs.Histories = ShardHistories(scene.Job.histories, shards)[index];
    inputs.GeneratorState = generatorState;
    return inputs;
}

tolvan::job::SceneResult MergeSceneShards(const Installation& setup, const PreparedScene& scene,
                                          const std::vector<tolvan::job::SceneResult>& results)
{
    if (results.size() == 1)
        return results.front();
    // The tables are read from a folder that holds them all (data folder and composition cache).
    RunDirectory tables(setup.Keep);
    std::map<std::filesystem::path, std::vector<std::string>> byFolder;
    for (const auto& [folder, name] : scene.Files)
        byFolder[folder].push_back(name);
    for (const auto& [folder, names] : byFolder)
        tables.StageFiles(folder, names);
    tolvan::job::SceneDescription job = scene.Job;
    job.histories =
        ShardHistories(scene.Job.histories, results.size()).front();  // the projections a shard's sweep holds
    return tolvan::job::mergeSceneResults(tables.Path(), job, results);
}

namespace {

// The scene file and the spectrum file of the options: (name in a plan folder, path).
std::vector<std::pair<std::string, std::filesystem::path>> SceneFilePaths(const DoseOptions& options)
{
    std::vector<std::pair<std::string, std::filesystem::path>> paths;
    if (options.Scene.File) {
        paths.emplace_back("scene-file", *options.Scene.File);
        const SceneDescription d = tolvan::job::readSceneFile(*options.Scene.File);
        if (!options.Scene.SpectrumFile && d.spectrum.form == SpectrumSpec::Form::File)
            paths.emplace_back("scene-spectrum-file", options.Scene.File->parent_path() / d.spectrum.file);
    }
    if (options.Scene.SpectrumFile)
        paths.emplace_back("scene-spectrum-file", *options.Scene.SpectrumFile);
    return paths;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SceneFilesOfPlan(const DoseOptions& options)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, path] : SceneFilePaths(options))
        files.emplace_back(name, FileText(path));
    return files;
}

void CheckSceneFilesOfPlan(const DoseOptions& options, const std::filesystem::path& planFolder)
{
    for (const auto& [name, path] : SceneFilePaths(options)) {
        if (FileText(path) != FileText(planFolder / name))
            throw UsageError(path.string() +
                             ": changed since the plan was made (its copy: " + (planFolder / name).string() + ")");
    }
}

SceneDoseReport RunSceneDose(const Installation& setup, const DoseOptions& options)
{
    SceneDoseReport report;
    report.Scene = PrepareScene(setup, options);
    CheckEngineRuns(setup.TolvanEngine, "tolvan-engine");
    const std::size_t shards = SceneShardCount(options, report.Scene.Job.histories);
    std::unique_ptr<tolvan::exchange::GeneratorStateLock> lock;
    StateSource source;
    if (options.Seed) {
        source.Text = SeededState(*options.Seed, SeededDoseName);
    } else {
        const std::filesystem::path stateFile = StateFileFor(options.RngState);
        tolvan::exchange::checkWholeFileWritable(stateFile);
        lock = LockGeneratorState(stateFile, !options.NoWait);
        source = StartingState(options.RngState, setup.DataDirectory);
        report.StateNote = source.Note;
    }
    std::vector<JobInputs> runs;
    for (std::size_t k = 0; k < shards; ++k) {
        std::string state;
        if (shards == 1)
            state = source.Text;
        else if (options.Seed)
            state = SeededShardState(*options.Seed, SeededDoseName, std::to_string(k));
        else
            state = ShardState(source.ReadFrom, std::to_string(k));
        runs.push_back(SceneShardInputs(report.Scene, k, shards, state));
    }
    // As for the slab: two or more shards leave the next calculation a state of its own,
    // written before they run; one shard hands on the engine's own next state.
    if (shards > 1 && !options.Seed) {
        WriteBackState(source.WriteBackTo, ShardState(source.ReadFrom, NextStateTag));
        lock.reset();
    }
    const std::vector<JobOutcome> outcomes = RunShards(setup, runs, options.Jobs, "tolvan-engine");
    report.Shards = shards;
    std::vector<tolvan::job::SceneResult> results;
    for (const JobOutcome& outcome : outcomes)
        results.push_back(*outcome.Scene);
    report.Result = MergeSceneShards(setup, report.Scene, results);
    if (shards == 1 && !options.Seed)
        WriteBackState(source.WriteBackTo, outcomes.front().GeneratorState);
    return report;
}

std::string SceneDoseReportText(const SceneDoseReport& report)
{
    const auto& s = report.Scene.Job.scene;
    const auto& r = report.Result;
    const auto& d = r.doses;
    std::ostringstream out;
    const auto pm = [](const tolvan::engine::scene::MeanAndError& v, const char* unit) {
        char text[96];
        std::snprintf(text, sizeof text, "%.6g +- %.2g%s", v.mean, v.standardError, unit);
        return std::string(text);
    };
    const bool slab = s.breast.shape == tolvan::engine::scene::BreastShape::Slab;
    out << "Scene: " << (slab ? "slab" : "semicircle of radius " + Text(s.breast.radius * 10) + " mm") << ", "
        << Text(s.breast.thickness * 10) << " mm thick, " << (report.Scene.Job.skinLayer ? "skin" : "adipose layer")
        << " " << Text(s.breast.outerLayer * 10) << " mm; paddle " << Text(s.paddle.thickness * 10) << " mm, support "
        << Text(s.support.thickness * 10) << " mm, body " << (s.body ? "on" : "off") << "; focal spot at ("
        << Text(s.source.position[0] * 10) << ", " << Text(s.source.position[1] * 10) << ", "
        << Text(s.source.position[2] * 10) << ") mm\n";
    out << report.Scene.BeamText << report.Scene.SpectrumNote << "\n";
    if (!report.Scene.BeamText.empty()) {
        const auto& hvl = report.Scene.HalfValueLayerMm;
        out << "HVL = " << (hvl ? tolvan::format::FormatNumber(*hvl, "0.000") : "(no value)") << " mm Al\n";
    }
    out << r.sums.histories << " histories (photons emitted into the field)"
        << (report.Shards > 1 ? " in " + std::to_string(report.Shards) + " shards, merged by their sums" : "") << "\n";
    out << "Energy imparted per history: interior " << pm(d.interiorEnergy, " eV") << ", outer layer "
        << pm(d.outerLayerEnergy, " eV") << "\n";
    for (std::size_t v = 0; v < d.volumeOfInterestEnergy.size(); ++v)
        out << "  volume of interest " << v + 1 << ": " << pm(d.volumeOfInterestEnergy[v], " eV") << "\n";
    out << "Incident air kerma at (" << Text(s.referencePoint[0] * 10) << ", " << Text(s.referencePoint[1] * 10) << ", "
        << Text(s.referencePoint[2] * 10) << ") mm: " << Text(d.incidentAirKerma) << " mGy per history\n";
    if (!r.projections.empty()) {
        const auto& sweep = report.Scene.Job.sweep;
        const std::string angles = r.projections.size() == 1
            ? "1 projection at " + Text(r.projections.front().angleDeg)
            : std::to_string(r.projections.size()) + " projections from " + Text(r.projections.front().angleDeg) +
                " to " + Text(r.projections.back().angleDeg);
        out << "Tomosynthesis: " << angles << " degrees about the axis " << Text(sweep.axisHeightMm)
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

std::string SceneDoseReportJson(const SceneDoseReport& report)
{
    using tolvan::json::Json;
    const auto& d = report.Result.doses;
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
    json["histories"] = report.Result.sums.histories;
    json["shards"] = report.Shards;
    json["spectrum"] = report.Scene.SpectrumNote;
    if (!report.Scene.BeamText.empty()) {
        Json match;
        AddHalfValueLayerMatchJson(match, report.Scene.HalfValueLayerMatch);
        json["beam"] = report.Scene.BeamJson;
        json["hvl_match"] = match["hvl_match"];
    }
    if (report.Scene.HalfValueLayerMm)
        json["hvl_mm_al"] = *report.Scene.HalfValueLayerMm;
    // A sweep's figures are per its 0° kerma; nothing is computed per 60 cm, which is null
    // rather than a dose of 0.
    const bool sweep = !report.Result.projections.empty();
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
        for (const auto& q : report.Result.projections) {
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
        json["sweep"] = {{"axis_height_mm", report.Scene.Job.sweep.axisHeightMm}, {"projections", projections}};
    }
    return tolvan::json::text(json) + "\n";
}

}  // namespace batch
