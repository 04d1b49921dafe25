#include "tolvan/job/scene_run.hpp"

#include "keyed_lines.hpp"
#include "working_folder_state.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_checks.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/material_mixture.hpp"
#include "tolvan/engine/text_file.hpp"
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/engine/scene/scene_sweep.hpp"
#include "tolvan/exchange/generator_state_lock.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/job/job_file.hpp"
#include "tolvan/job/job_result_file.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>

namespace tolvan::job {

namespace {

namespace scene = engine::scene;

engine::Material tableMaterial(const std::filesystem::path& dir, const std::string& name)
{
    engine::Material m;
    const std::string file = name + ".dat";
    m.data = engine::readGlandularData(dir / file);
    engine::checkGlandularData(m.data, file);
    const engine::CoefficientTable muEn = engine::readCoefficientTable(dir / (name + "_Muen.dat"));
    for (int i = 0; i < engine::energyBins; ++i)
        m.muEn[static_cast<std::size_t>(i)] = muEn.fields[static_cast<std::size_t>(i)][1];
    return m;
}

scene::SourceSpectrum spectrumOf(const SpectrumSpec& spec)
{
    scene::SourceSpectrum s;
    if (spec.form == SpectrumSpec::Form::Energy)
        s.singleEnergy = spec.energy;
    else
        s.columns = spec.columns;
    return s;
}

void printProgress(std::ostream& console, std::uint64_t done, std::uint64_t total)
{
    char line[96];
    std::snprintf(line, sizeof line, "--> %llu / %llu histories", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total));
    console << line << '\n' << std::flush;
}

SceneResult resultOf(const scene::SceneInputs& inputs, const scene::SceneSums& sums)
{
    SceneResult result;
    result.sums = sums;
    result.doses = scene::deriveSceneDoses(inputs, sums);
    return result;
}

// The result of a sweep from its projections' sums: the sweep's figures (per the 0° kerma of the
// whole loading), the projections' sums added for the run's counts, and each projection's own.
SceneResult sweepResultOf(const scene::SceneInputs& base, const std::vector<scene::SweepProjection>& projections,
                          const std::vector<scene::SceneSums>& sums)
{
    const scene::SceneSweep sweep = scene::combineSceneSweep(base, projections, sums);
    SceneResult result;
    result.sums = sums.front();
    for (std::size_t p = 1; p < sums.size(); ++p)
        result.sums += sums[p];
    for (std::size_t p = 0; p < projections.size(); ++p) {
        const scene::SceneInputs& in = projections[p].inputs;
        result.projections.push_back({projections[p].angleDeg, projections[p].share, in.scene.source.position, sums[p],
                                      scene::deriveSceneDoses(in, sums[p])});
    }
    scene::SceneDoses& d = result.doses;
    const auto meanOf = [](const engine::Estimate& e) { return scene::MeanAndError{e.value, e.standardError}; };
    const auto& perHistory = sweep.figures.perHistory;
    d.incidentAirKerma = sweep.kermaAt0;
    d.interiorMass = sweep.interiorMass;
    d.outerLayerMass = sweep.outerLayerMass;
    d.interiorEnergy = meanOf(perHistory[scene::interiorEnergy]);
    d.outerLayerEnergy = meanOf(perHistory[scene::outerLayerEnergy]);
    for (std::size_t v = scene::firstVolumeOfInterest; v < perHistory.size(); ++v)
        d.volumeOfInterestEnergy.push_back(meanOf(perHistory[v]));
    d.glandularDose = meanOf(sweep.glandularDose);
    d.interiorDose = meanOf(sweep.interiorDose);
    d.outerLayerDose = meanOf(sweep.outerLayerDose);
    return result;
}

// Runs every projection of a sweep in turn on one sequence; the progress counts the whole sweep.
std::vector<scene::SceneSums> simulateSweep(const std::vector<scene::SweepProjection>& projections,
                                            engine::RandomGenerator& rng, std::ostream& console)
{
    std::uint64_t total = 0;
    for (const scene::SweepProjection& p : projections)
        total += static_cast<std::uint64_t>(p.inputs.histories);
    std::vector<scene::SceneSums> sums;
    std::uint64_t before = 0;
    for (const scene::SweepProjection& p : projections) {
        sums.push_back(scene::simulateScene(
            p.inputs, rng, [&](std::uint64_t done, std::uint64_t) { printProgress(console, before + done, total); }));
        before += static_cast<std::uint64_t>(p.inputs.histories);
    }
    return sums;
}

}  // namespace

scene::SceneInputs sceneInputs(const std::filesystem::path& dir, const SceneDescription& job)
{
    scene::SceneInputs in;
    in.scene = job.scene;
    in.histories = job.histories;
    in.spectrum = spectrumOf(job.spectrum);
    std::optional<engine::MaterialSteps> steps;
    for (const MaterialSpec& m : job.materials) {
        if (m.form == MaterialSpec::Form::Table) {
            in.materials.push_back(tableMaterial(dir, m.table));
            continue;
        }
        if (!steps)
            steps = engine::readMaterialSteps(dir);
        in.materials.push_back(engine::materialAt(*steps, m.percent));
    }
    return in;
}

SceneResult runSceneJob(const std::filesystem::path& dir, std::ostream& console)
{
    exchange::GeneratorStateLock lock(dir / engine::randomStateFileName);
    takeWorkingFolderState(lock, dir);
    engine::RandomGenerator rng = engine::loadRandomState(dir / engine::randomStateFileName);
    const std::filesystem::path jobPath = dir / jobFileName;
    const SceneDescription job = parseScene(readFileText(jobPath), SceneText::Job, engine::reportName(jobPath));
    const auto inputs = std::make_unique<scene::SceneInputs>(sceneInputs(dir, job));
    SceneResult result;
    try {
        if (job.isSweep()) {
            const std::vector<scene::SweepProjection> projections = scene::sweepProjections(*inputs, job.sweep);
            result = sweepResultOf(*inputs, projections, simulateSweep(projections, rng, console));
        } else {
            const scene::SceneSums sums = scene::simulateScene(
                *inputs, rng, [&](std::uint64_t done, std::uint64_t total) { printProgress(console, done, total); });
            result = resultOf(*inputs, sums);
        }
    } catch (const scene::SceneError& e) {
        throw engine::InputError(jobFileName, 0, e.what());
    } catch (const engine::SweepError& e) {
        throw engine::InputError(jobFileName, 0, e.what());
    }
    giveBackWorkingFolderState(lock, dir, formatSceneResult(result), rng);
    return result;
}

namespace {

// Shards of a sweep: each projection's sums added over the runs, then the sweep formed from them.
SceneResult mergeSweepResults(const std::filesystem::path& dataDirectory, const SceneDescription& job,
                              const std::vector<SceneResult>& runs)
{
    const auto inputs = std::make_unique<scene::SceneInputs>(sceneInputs(dataDirectory, job));
    try {
        const std::vector<scene::SweepProjection> projections = scene::sweepProjections(*inputs, job.sweep);
        std::vector<scene::SceneSums> sums;
        for (std::size_t p = 0; p < projections.size(); ++p) {
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const auto& of = runs[r].projections;
                if (of.size() != projections.size() || of[p].angleDeg != projections[p].angleDeg)
                    throw engine::InputError(jobResultFileName, 0,
                                             "result " + std::to_string(r + 1) +
                                                 " holds other projections than the job's sweep");
                if (r == 0)
                    sums.push_back(of[p].sums);
                else
                    sums.back() += of[p].sums;
            }
        }
        return sweepResultOf(*inputs, projections, sums);
    } catch (const scene::SceneError& e) {
        throw engine::InputError(jobResultFileName, 0, e.what());
    } catch (const engine::SweepError& e) {
        throw engine::InputError(jobFileName, 0, e.what());
    }
}

}  // namespace

SceneResult mergeSceneResults(const std::filesystem::path& dataDirectory, const SceneDescription& job,
                              const std::vector<SceneResult>& runs)
{
    if (runs.empty())
        throw engine::InputError(jobResultFileName, 0, "no results to merge");
    if (job.isSweep())
        return mergeSweepResults(dataDirectory, job, runs);
    scene::SceneSums sums = runs.front().sums;
    try {
        for (std::size_t r = 1; r < runs.size(); ++r)
            sums += runs[r].sums;
    } catch (const scene::SceneError& e) {
        throw engine::InputError(jobResultFileName, 0, e.what());
    }
    const auto inputs = std::make_unique<scene::SceneInputs>(sceneInputs(dataDirectory, job));
    return resultOf(*inputs, sums);
}

}  // namespace tolvan::job
