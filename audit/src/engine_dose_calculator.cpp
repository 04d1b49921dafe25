#include "tolvan/audit/engine_dose_calculator.hpp"

#include "tolvan/dose/dose_command.hpp"
#include "tolvan/dose/generator_state.hpp"
#include "tolvan/dose/job_report.hpp"
#include "tolvan/dose/job_runner.hpp"
#include "tolvan/dose/scene_dose.hpp"
#include "tolvan/dose/shard_result.hpp"
#include "tolvan/dose/shard_runner.hpp"

#include "tolvan/format/whole_file.hpp"
#include "tolvan/hash/fnv1a.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace tolvan::audit {
namespace {

constexpr const char* method = "dose-library-per-incident-air-kerma-4";

std::string fieldText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Read piece by piece: a program built with sanitizers or debugging information is larger
// than any input file the project reads whole. The same hash as shortHash of its contents.
std::string hashOfFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw tolvan::format::FileError(file.filename().string() + ": cannot be opened for reading");
    std::uint64_t hash = tolvan::hash::fnv1aOffsetBasis;
    std::vector<char> piece(1 << 20);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        hash = tolvan::hash::fnv1a(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())), hash);
    if (in.bad())
        throw tolvan::format::FileError(file.filename().string() + ": cannot be read");
    return tolvan::hash::hexDigits(hash).substr(0, 12);
}

std::string dataHash(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> data;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".dat")
            data.push_back(entry.path());
    }
    std::sort(data.begin(), data.end());
    std::string contents;
    for (const auto& file : data)
        contents += file.filename().string() + "\n" + tolvan::format::ReadWholeFile(file);
    return shortHash(contents);
}

// Two independent rounds of one exposure as one: their means weighted by their histories,
// the standard error of that weighted mean.
DoseFactor combinedRounds(const DoseFactor& a, const DoseFactor& b)
{
    const double total = a.histories + b.histories;
    DoseFactor both = b;
    both.histories = total;
    both.perIncidentAirKerma = (a.histories * a.perIncidentAirKerma + b.histories * b.perIncidentAirKerma) / total;
    both.standardError =
        std::sqrt(std::pow(a.histories * a.standardError, 2) + std::pow(b.histories * b.standardError, 2)) / total;
    return both;
}

// A calculation prepared for its shards: the slab's report its results go into, or the
// breast scene of a sweep or an angled tube.
struct PreparedRun {
    std::size_t run = 0;
    tolvan::dose::PreparedDose dose;
    std::optional<tolvan::dose::PreparedScene> scene;
    std::size_t firstShard = 0, shards = 0;
    std::string note;  // how the beam was matched, or why not
};

const std::optional<tolvan::spectrum::HalfValueLayerMatch>& matchOf(const tolvan::dose::PreparedDose& dose)
{
    return dose.report.halfValueLayerMatch;
}

const std::optional<tolvan::spectrum::HalfValueLayerMatch>& matchOf(const tolvan::dose::PreparedScene& scene)
{
    return scene.halfValueLayerMatch;
}

// The calculation `prepare` makes of `options`; a recorded HVL the matching cannot reach
// gives the beam as modelled. `note` says how the beam was matched, or why not.
template <typename Prepare>
auto preparedWithMatching(tolvan::dose::DoseOptions options, std::string& note, const Prepare& prepare)
{
    tolvan::dose::checkDose(options);
    try {
        auto prepared = prepare(options);
        if (const auto& match = matchOf(prepared)) {
            note = "HVL matched: " + fieldText(match->addedAluminiumMm) + " mm Al added to the modelled beam (HVL " +
                fieldText(match->modelledMm) + " mm)";
        }
        return prepared;
    } catch (const tolvan::dose::UsageError& error) {
        if (!options.beam.matchHvlMm)
            throw;
        note = std::string("the beam as modelled: ") + error.what();
        options.beam.matchHvlMm.reset();
        return prepare(options);
    }
}

std::string joined(const std::string& a, const std::string& b)
{
    return a.empty() || b.empty() ? a + b : a + "; " + b;
}

// The factor of one prepared calculation from its shards' outcomes.
DoseFactor factorOf(PreparedRun& prepared, const std::vector<tolvan::dose::JobOutcome>& outcomes,
                    const std::filesystem::path& dataDirectory)
{
    tolvan::dose::DoseReport& report = prepared.dose.report;
    std::vector<tolvan::dose::ShardResult> results;
    for (std::size_t s = 0; s < prepared.shards; ++s)
        results.push_back(tolvan::dose::shardResultOf(outcomes[prepared.firstShard + s], report.historiesPerBatch));
    tolvan::dose::addShardResults(report, results);
    DoseFactor factor;
    if (!prepared.dose.calculation.tolvanEngineJob || report.tolvanEngineResults.size() != prepared.shards) {
        factor.failure = "calculation failed: no dose per incident air kerma";
        return factor;
    }
    if (prepared.shards > 1)
        tolvan::dose::mergeTolvanEngineShards(report, dataDirectory, *prepared.dose.calculation.tolvanEngineJob);
    const tolvan::dose::MeanAndError figure = tolvan::dose::tolvanEngineFigure(
        report, [](const tolvan::job::JobResult& r) { return r.perIncidentAirKerma.glandularTissueAverageDose; });
    factor.perIncidentAirKerma = figure.mean;
    factor.standardError = figure.standardError;
    factor.hvlMm = report.halfValueLayerMm;
    factor.histories = report.historiesPerBatch * static_cast<double>(prepared.shards);
    factor.note = prepared.note;
    return factor;
}

// The calculation of `run` prepared (a recorded HVL the matching cannot reach gives the beam
// as modelled, said in its note), its shards appended to `shards`.
void prepareRun(const tolvan::dose::Installation& setup, const EngineRunOptions& runOptions, const RoundRun& run,
                PreparedRun& p, std::vector<tolvan::dose::JobInputs>& shards)
{
    const ExposureKey& key = *run.key;
    if (!EngineDoseCalculator::inScene(key)) {
        const tolvan::dose::DoseOptions options =
            EngineDoseCalculator::doseOptionsOf(key, run.histories, runOptions.shards);
        p.dose = preparedWithMatching(options, p.note, [&setup](const tolvan::dose::DoseOptions& o) {
            return tolvan::dose::prepareDose(setup, o);
        });
        // Every exposure's shards on states seeded from the key and round (the seed scheme of
        // the tables, not the working folder's Ransu.ini, which moves on with every run): the
        // same exposure gives the same factor on any machine, in any order, with any -j.
        const std::string name = key.text() + " round " + std::to_string(run.round);
        p.firstShard = shards.size();
        p.shards = tolvan::dose::shardCount(options);
        for (std::size_t k = 0; k < p.shards; ++k) {
            tolvan::dose::JobInputs shard = p.dose.calculation;
            shard.generatorState =
                tolvan::dose::seededShardState(tolvan::dose::TablesOptions{}.seed, name, std::to_string(k));
            shards.push_back(std::move(shard));
        }
        return;
    }
    // The scene's shards on the states of the key's seed, as dose --seed runs them.
    const tolvan::dose::DoseOptions options =
        EngineDoseCalculator::sceneOptionsOf(key, run.histories, runOptions.shards, run.round);
    p.scene = preparedWithMatching(
        options, p.note, [&setup](const tolvan::dose::DoseOptions& o) { return tolvan::dose::prepareScene(setup, o); });
    p.firstShard = shards.size();
    p.shards = tolvan::dose::sceneShardCount(options, p.scene->job.histories);
    for (std::size_t k = 0; k < p.shards; ++k) {
        const std::string state = p.shards == 1
            ? tolvan::dose::seededState(*options.seed, tolvan::dose::seededDoseName)
            : tolvan::dose::seededShardState(*options.seed, tolvan::dose::seededDoseName, std::to_string(k));
        shards.push_back(tolvan::dose::sceneShardInputs(*p.scene, k, p.shards, state));
    }
}

// The factor of a prepared breast scene from its shards' outcomes.
DoseFactor sceneFactorOf(const tolvan::dose::Installation& setup, const PreparedRun& p, const ExposureKey& key,
                         const std::vector<tolvan::dose::JobOutcome>& outcomes)
{
    std::vector<tolvan::job::SceneResult> results;
    for (std::size_t s = 0; s < p.shards; ++s) {
        const tolvan::dose::JobOutcome& outcome = outcomes[p.firstShard + s];
        if (!outcome.scene)
            return DoseFactor{0, 0, 0, {}, "", "calculation failed: no result of the breast scene"};
        results.push_back(*outcome.scene);
    }
    const tolvan::job::SceneResult result = tolvan::dose::mergeSceneShards(setup, *p.scene, results);
    DoseFactor factor;
    factor.perIncidentAirKerma = result.doses.glandularDose.mean;
    factor.standardError = result.doses.glandularDose.standardError;
    factor.histories = static_cast<double>(result.sums.histories);
    factor.hvlMm = p.scene->halfValueLayerMm;
    const std::string scene = key.projections > 1
        ? "semicircular breast scene: " + std::to_string(key.projections) + " projections over +-" +
            fieldText(key.sweepDeg / 2) + " deg, per the 0 deg kerma of the whole loading"
        : "semicircular breast scene: one projection at " + fieldText(key.tubeAngleDeg) + " deg";
    factor.note = joined(scene, p.note);
    if (!(factor.perIncidentAirKerma > 0))
        factor.failure = "calculation failed: no dose per incident air kerma in the scene";
    return factor;
}

}  // namespace

std::vector<DoseFactor> roundsToTargetError(const std::vector<ExposureKey>& keys, const EngineRunOptions& options,
                                            const RoundRunner& run, const std::function<void(double)>& onProgress)
{
    std::vector<DoseFactor> factors(keys.size());
    std::vector<RoundRun> pending;
    for (const ExposureKey& key : keys)
        pending.push_back({&key, options.histories, 0});
    std::size_t finished = 0;
    while (!pending.empty()) {
        const std::vector<DoseFactor> results = run(pending);
        std::vector<RoundRun> next;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const RoundRun& r = pending[i];
            DoseFactor& combined = factors[static_cast<std::size_t>(r.key - keys.data())];
            if (!results[i].failure.empty()) {
                combined = results[i];
                ++finished;
                continue;
            }
            combined = r.round == 0 ? results[i] : combinedRounds(combined, results[i]);
            const double relative =
                combined.perIncidentAirKerma > 0 ? combined.standardError / combined.perIncidentAirKerma : 1;
            if (relative > options.targetRelativeError && r.round + 1 < options.maxRounds) {
                // The histories the error asks for in all, 20 % to spare, at least as many again.
                const double wanted = combined.histories * std::pow(relative / options.targetRelativeError, 2) * 1.2;
                next.push_back({r.key,
                                std::clamp(wanted - combined.histories, combined.histories, 50 * combined.histories),
                                r.round + 1});
                continue;
            }
            if (relative > options.targetRelativeError) {
                combined.note = "standard error " + fieldText(100 * relative) + " % after " +
                    std::to_string(r.round + 1) + " rounds, above the " + fieldText(100 * options.targetRelativeError) +
                    " % asked for";
            }
            ++finished;
        }
        onProgress(static_cast<double>(finished) / static_cast<double>(keys.size()));
        pending = std::move(next);
    }
    return factors;
}

EngineDoseCalculator::EngineDoseCalculator(tolvan::dose::Installation setup, const std::filesystem::path& program,
                                           EngineRunOptions options)
    : setup_(std::move(setup)), options_(options)
{
    version_ = std::string(method) + " program " + hashOfFile(program) + " engine " + hashOfFile(setup_.tolvanEngine) +
        " data " + dataHash(setup_.dataDirectory);
}

CalculationAbilities doseLibraryAbilities()
{
    // The dose library's beams: the spectrum model's three targets and its filters, pulses
    // at several voltages and a beam matched to a measured HVL.
    CalculationAbilities abilities;
    abilities.targets = {"MOLYBDENUM", "RHODIUM", "TUNGSTEN"};
    abilities.filters = {"MOLYBDENUM", "RHODIUM", "SILVER", "ALUMINUM", "COPPER", "TIN"};
    abilities.pulses = true;
    abilities.hvlMatching = true;
    // Sweeps and angled tubes in the semicircular breast scene, on the same beam: its pulses
    // and its match to the recorded HVL as for a 2D exposure.
    abilities.sweeps = true;
    abilities.angledTube = true;
    abilities.pulsesInScenes = true;
    abilities.hvlMatchingInScenes = true;
    return abilities;
}

CalculationAbilities EngineDoseCalculator::abilities() const
{
    return doseLibraryAbilities();
}

tolvan::dose::DoseOptions EngineDoseCalculator::doseOptionsOf(const ExposureKey& key, double histories, int shards)
{
    double mo = 0, rh = 0, al = 0, ag = 0, cu = 0, sn = 0;
    for (const auto& [material, mm] : key.filters) {
        if (material == "COPPER")
            cu += mm;
        if (material == "TIN")
            sn += mm;
        if (material == "MOLYBDENUM")
            mo += mm;
        if (material == "RHODIUM")
            rh += mm;
        if (material == "ALUMINUM")
            al += mm;
        if (material == "SILVER")
            ag += mm;
    }
    tolvan::dose::DoseOptions o;
    using tolvan::spectrum::TargetMaterial;
    o.target = key.target == "TUNGSTEN" ? TargetMaterial::Tungsten
        : key.target == "RHODIUM"       ? TargetMaterial::Rhodium
                                        : TargetMaterial::Molybdenum;
    o.exposure.tubeVoltage = fieldText(key.kv);
    o.exposure.molybdenum = fieldText(mo);
    o.exposure.rhodium = fieldText(rh);
    o.exposure.aluminium = fieldText(al);
    o.silverMm = fieldText(ag);
    o.beam.copperMm = fieldText(cu);
    o.beam.tinMm = fieldText(sn);
    // The pulses' shares of the tube loading stand for their current-time products.
    for (const auto& [kv, share] : key.pulses)
        o.beam.pulses.push_back({kv, share});
    if (key.matchHvlMm > 0)
        o.beam.matchHvlMm = key.matchHvlMm;
    o.phantom.thicknessMm = std::to_string(key.thicknessMm);
    o.phantom.glandularPercent = std::to_string(key.glandularPercent);
    o.geometry.sourceImageDistanceCm = key.sidMm / 10.0;
    o.geometry.gapMm = key.gapMm;
    o.geometry.shellMm = key.shellMm;
    // A whole count: a further round's share of the wanted count is not one.
    o.histories = std::round(histories);
    o.shards = shards;
    return o;
}

bool EngineDoseCalculator::inScene(const ExposureKey& key)
{
    return key.projections > 1 || key.tubeAngleDeg != 0.0;
}

tolvan::dose::DoseOptions EngineDoseCalculator::sceneOptionsOf(const ExposureKey& key, double histories, int shards,
                                                               int round)
{
    tolvan::dose::DoseOptions o = doseOptionsOf(key, histories, shards);
    // The protocols' breast: semicircular (radius 100 mm), its adipose layer the key's shell.
    o.scene.breast = "semicircle";
    o.scene.historiesGiven = true;
    if (key.projections > 1) {
        o.sweep.projections = key.projections;
        o.sweep.arcDeg = key.sweepDeg / 2;
        o.sweep.shares = key.projectionShares;
    } else {
        o.sweep.projections = 1;
        o.sweep.anglesDeg = {key.tubeAngleDeg};
    }
    // A starting state of its own from the key and round: no state file is read or written.
    o.seed = tolvan::hash::fnv1a(key.text() + " round " + std::to_string(round));
    return o;
}

std::vector<DoseFactor> EngineDoseCalculator::runRound(const std::vector<RoundRun>& runs) const
{
    // Every calculation of the round, slab or breast scene, prepared first; then all their
    // shards side by side on the shard runner.
    tolvan::dose::throwIfInterrupted();
    std::vector<DoseFactor> factors(runs.size());
    std::vector<PreparedRun> prepared;
    std::vector<tolvan::dose::JobInputs> shards;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        PreparedRun p;
        p.run = i;
        try {
            prepareRun(setup_, options_, runs[i], p, shards);
        } catch (const tolvan::dose::Interrupted&) {
            throw;
        } catch (const std::exception& error) {
            factors[i].failure = std::string("calculation failed: ") + error.what();
            continue;
        }
        prepared.push_back(std::move(p));
    }
    if (shards.empty())
        return factors;
    std::vector<tolvan::dose::JobOutcome> outcomes;
    try {
        outcomes = tolvan::dose::runShards(setup_, shards, options_.jobs,
                                           "audit: " + std::to_string(prepared.size()) + " distinct exposures");
    } catch (const tolvan::dose::Interrupted&) {
        throw;
    } catch (const std::exception& error) {
        // An interrupt that ended an engine is the interrupt, not the calculation's failure.
        tolvan::dose::throwIfInterrupted();
        // The first failure stops the round: each calculation alone tells whose it was.
        if (prepared.size() == 1) {
            factors[prepared.front().run].failure = std::string("calculation failed: ") + error.what();
            return factors;
        }
        for (const PreparedRun& p : prepared)
            factors[p.run] = runRound({runs[p.run]}).front();
        return factors;
    }
    for (PreparedRun& p : prepared) {
        try {
            factors[p.run] = p.scene ? sceneFactorOf(setup_, p, *runs[p.run].key, outcomes)
                                     : factorOf(p, outcomes, setup_.dataDirectory);
        } catch (const std::exception& error) {
            factors[p.run].failure = std::string("calculation failed: ") + error.what();
        }
    }
    return factors;
}

std::vector<DoseFactor> EngineDoseCalculator::compute(const std::vector<ExposureKey>& keys,
                                                      const std::function<void(double)>& onProgress)
{
    tolvan::dose::checkEngineRuns(setup_.tolvanEngine, "tolvan-engine");
    // From here an interrupt stops the engines and removes their folders, as for dose.
    tolvan::dose::catchInterrupts();
    return roundsToTargetError(
        keys, options_, [this](const std::vector<RoundRun>& runs) { return runRound(runs); }, onProgress);
}

}  // namespace tolvan::audit
