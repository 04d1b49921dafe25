#include "tolvan/audit/audit_plan.hpp"

#include "tolvan/audit/audit_command.hpp"

#include "tolvan/dose/request.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/json/json.hpp"

#include <algorithm>
#include <iostream>

namespace tolvan::audit {
namespace {

using tolvan::dose::PlanError;
using tolvan::dose::UsageError;
using ordered_json = tolvan::json::Json;

constexpr const char* exposuresFile = "exposures.json";
constexpr const char* shardResultFormat = "tolvan-batch audit shard result";

// The audit's command line with every path absolute (the operands and the values of the
// options that name files and folders) and the cache named, as the plan's shards and merge
// may run in another folder and must all use one cache.
std::vector<std::string> recordedAudit(const std::vector<std::string>& arguments, const AuditOptions& options)
{
    const auto absolute = [](const std::string& path) {
        return std::filesystem::absolute(path).lexically_normal().string();
    };
    std::vector<std::string> recorded{"audit"};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            recorded.push_back(argument);
            for (++i; i < arguments.size(); ++i)
                recorded.push_back(absolute(arguments[i]));
            break;
        }
        const std::size_t equals = argument.find('=');
        const bool option = argument.size() > 1 && argument[0] == '-';
        if (!option) {
            recorded.push_back(absolute(argument));
        } else if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            const std::string name = argument.substr(0, equals);
            recorded.push_back(auditOptionTakesPath(name) ? name + "=" + absolute(argument.substr(equals + 1))
                                                          : argument);
        } else if (!auditOptionTakesValue(argument) || i + 1 >= arguments.size() ||
                   (argument.rfind("-j", 0) == 0 && argument.size() > 2)) {
            recorded.push_back(argument);
        } else {
            recorded.push_back(argument);
            ++i;
            recorded.push_back(auditOptionTakesPath(argument) ? absolute(arguments[i]) : arguments[i]);
        }
    }
    if (!options.cacheFolder) {
        recorded.push_back("--cache");
        recorded.push_back(absolute(defaultCacheFolder().string()));
    }
    return recorded;
}

// The cache folder that the recorded command line names (the last --cache wins).
std::string cacheNamed(const std::vector<std::string>& calculation)
{
    std::string cache;
    for (std::size_t i = 0; i + 1 < calculation.size(); ++i) {
        if (calculation[i] == "--cache")
            cache = calculation[i + 1];
        else if (calculation[i].rfind("--cache=", 0) == 0)
            cache = calculation[i].substr(8);
    }
    if (!calculation.empty() && calculation.back().rfind("--cache=", 0) == 0)
        cache = calculation.back().substr(8);
    return cache;
}

// Records the exposures the audit would compute, computing none: with the real calculator's
// version, the cache's entries are found as they would be.
class PlanningCalculator : public DoseFactorCalculator {
public:
    explicit PlanningCalculator(const DoseFactorCalculator& real) : real_(real) { }
    std::string version() const override { return real_.version(); }
    CalculationAbilities abilities() const override { return real_.abilities(); }
    std::optional<Refusal> refuses(const ExposureKey& key) const override { return real_.refuses(key); }
    std::vector<DoseFactor> compute(const std::vector<ExposureKey>& keys, const std::function<void(double)>&) override
    {
        planned_.insert(planned_.end(), keys.begin(), keys.end());
        DoseFactor planned;
        planned.failure = "planned";
        return std::vector<DoseFactor>(keys.size(), planned);
    }
    const std::vector<ExposureKey>& planned() const { return planned_; }

private:
    const DoseFactorCalculator& real_;
    std::vector<ExposureKey> planned_;
};

AuditOptions plannedOptions(const tolvan::dose::Plan& plan, const std::vector<std::string>& installationArguments,
                            const std::filesystem::path& executableFolder)
{
    std::vector<std::string> arguments(plan.calculation.begin() + 1, plan.calculation.end());
    // After the operands' "--", options would be read as paths: the installation's go before it.
    const auto operands = std::find(arguments.begin(), arguments.end(), std::string("--"));
    arguments.insert(operands, installationArguments.begin(), installationArguments.end());
    try {
        return parseAuditOptions(arguments, executableFolder);
    } catch (const UsageError& error) {
        throw PlanError((plan.folder / "calculation").string() + ": " + error.what());
    }
}

std::vector<ExposureKey> plannedKeys(const tolvan::dose::Plan& plan)
{
    const std::filesystem::path file = plan.folder / exposuresFile;
    std::vector<ExposureKey> keys;
    try {
        keys = exposureKeysFromJson(tolvan::format::ReadWholeFile(file), file.string());
    } catch (const tolvan::format::FileError& error) {
        throw PlanError(error.what());
    }
    if (keys.size() != plan.shards) {
        throw PlanError(file.string() + ": " + std::to_string(keys.size()) + " exposures for a plan of " +
                        std::to_string(plan.shards) + " shards");
    }
    return keys;
}

std::string shardResultJson(const tolvan::dose::Plan& plan, std::size_t shard, const ExposureKey& key)
{
    ordered_json result;
    result["format"] = shardResultFormat;
    result["version"] = 1;
    result["plan"] = plan.fingerprint;
    result["shard"] = shard;
    result["exposure"] = key.text();
    return tolvan::json::text(result) + "\n";
}

// Why shard `k`'s result cannot be used, if it cannot.
std::optional<std::string> shardResultProblem(const tolvan::dose::Plan& plan, std::size_t k, const ExposureKey& key)
{
    const std::filesystem::path file = plan.resultFile(k);
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return file.string() + ": missing";
    try {
        const ordered_json result = tolvan::json::parse(tolvan::format::ReadWholeFile(file));
        if (result.value("format", "") != shardResultFormat || result.value("plan", "") != plan.fingerprint ||
            result.value("shard", std::size_t(-1)) != k || result.value("exposure", "") != key.text()) {
            return file.string() + ": of another plan, shard or exposure";
        }
    } catch (const std::exception& e) {
        return file.string() + ": damaged (" + e.what() + ")";
    }
    return std::nullopt;
}

}  // namespace

std::string exposureKeysJson(const std::vector<ExposureKey>& keys)
{
    ordered_json list = ordered_json::array();
    for (const ExposureKey& key : keys) {
        ordered_json k;
        k["text"] = key.text();
        k["target"] = key.target;
        k["filters"] = ordered_json::array();
        for (const auto& [material, mm] : key.filters)
            k["filters"].push_back({material, mm});
        k["kv"] = key.kv;
        k["thickness_mm"] = key.thicknessMm;
        k["glandular_percent"] = key.glandularPercent;
        k["sid_mm"] = key.sidMm;
        k["gap_mm"] = key.gapMm;
        k["shell_mm"] = key.shellMm;
        k["pulses"] = ordered_json::array();
        for (const auto& [kv, share] : key.pulses)
            k["pulses"].push_back({kv, share});
        k["projections"] = key.projections;
        k["sweep_deg"] = key.sweepDeg;
        k["tube_angle_deg"] = key.tubeAngleDeg;
        k["match_hvl_mm"] = key.matchHvlMm;
        list.push_back(std::move(k));
    }
    return tolvan::json::text(list) + "\n";
}

std::vector<ExposureKey> exposureKeysFromJson(const std::string& text, const std::string& origin)
{
    std::vector<ExposureKey> keys;
    try {
        const ordered_json list = tolvan::json::parse(text);
        for (const ordered_json& k : list) {
            ExposureKey key;
            key.target = k.at("target").get<std::string>();
            for (const ordered_json& f : k.at("filters"))
                key.filters.emplace_back(f.at(0).get<std::string>(), f.at(1).get<double>());
            key.kv = k.at("kv").get<double>();
            key.thicknessMm = k.at("thickness_mm").get<int>();
            key.glandularPercent = k.at("glandular_percent").get<int>();
            key.sidMm = k.at("sid_mm").get<int>();
            key.gapMm = k.at("gap_mm").get<int>();
            key.shellMm = k.at("shell_mm").get<int>();
            for (const ordered_json& p : k.at("pulses"))
                key.pulses.emplace_back(p.at(0).get<double>(), p.at(1).get<double>());
            key.projections = k.at("projections").get<int>();
            key.sweepDeg = k.at("sweep_deg").get<double>();
            key.tubeAngleDeg = k.at("tube_angle_deg").get<double>();
            key.matchHvlMm = k.at("match_hvl_mm").get<double>();
            if (key.text() != k.at("text").get<std::string>()) {
                throw PlanError(origin + ": the exposure \"" + k.at("text").get<std::string>() +
                                "\" does not read back as itself (a plan of another version of tolvan-batch?)");
            }
            keys.push_back(std::move(key));
        }
    } catch (const nlohmann::json::exception& error) {
        throw PlanError(origin + ": not a list of exposures (" + error.what() + ")");
    } catch (const tolvan::json::JsonError& error) {
        throw PlanError(origin + ": not a list of exposures (" + error.what() + ")");
    }
    return keys;
}

bool isAuditPlan(const tolvan::dose::Plan& plan)
{
    return !plan.calculation.empty() && plan.calculation.front() == "audit";
}

std::string planAudit(const std::filesystem::path& planFolder, const std::vector<std::string>& auditArguments,
                      const std::filesystem::path& executableFolder)
{
    const AuditOptions parsed = parseAuditOptions(auditArguments, executableFolder);
    if (parsed.help)
        return auditUsage();
    const std::vector<std::string> calculation = recordedAudit(auditArguments, parsed);
    const std::filesystem::path program = executableFolder / "tolvan-batch";
    tolvan::dose::checkPlanLines(std::filesystem::absolute(planFolder).lexically_normal(), calculation, program);
    // As the audit would refuse it when it is run: an output folder that is there already.
    const std::filesystem::path out = parsed.outputFolder.value_or("");
    std::error_code error;
    if (!out.empty() && !parsed.force && std::filesystem::exists(std::filesystem::symlink_status(out, error)))
        throw UsageError(out.string() + ": the output folder exists (--force writes into it)");
    const AuditOptions options = preparedForRunning(parsed);
    const std::unique_ptr<DoseFactorCalculator> calculator = calculatorOf(options);
    PlanningCalculator planning(*calculator);
    const AuditResult result =
        auditFiles(options.inputs, options.settings, planning, cacheOf(options), [](const std::string&) {});
    const std::vector<ExposureKey>& keys = planning.planned();
    const std::string merge = tolvan::dose::shellQuoted(program.string()) + " merge ";
    if (keys.empty()) {
        return "Nothing to plan: the cache holds all " + std::to_string(result.distinctExposures) +
            " distinct exposures of the " + std::to_string(result.rows.size()) +
            " exposures; the audit itself computes nothing.\n";
    }
    const tolvan::dose::Plan plan = tolvan::dose::writePlanFolder(
        planFolder, calculation, std::nullopt, keys.size(), program, [] {}, {{exposuresFile, exposureKeysJson(keys)}});
    const std::string folder = tolvan::dose::shellQuoted(plan.folder.string());
    return "Planned " + std::to_string(plan.shards) + " shards in " + plan.folder.string() + ": the distinct " +
        "exposures of " + std::to_string(result.rows.size()) + " that the cache does not hold (" +
        std::to_string(result.distinctExposures - keys.size()) +
        " it does).\n"
        "Run them with GNU parallel:  parallel < " +
        tolvan::dose::shellQuoted((plan.folder / "commands").string()) +
        "\n"
        "or as a Slurm job array:     jid=$(sbatch --parsable " +
        tolvan::dose::shellQuoted((plan.folder / "array.sbatch").string()) + ") && sbatch --dependency=afterok:$jid " +
        tolvan::dose::shellQuoted((plan.folder / "merge.sbatch").string()) + "\nthen:                        " + merge +
        folder + "\n(the shards and the merge share the cache " + cacheNamed(calculation) + ")\n";
}

void runAuditShard(const tolvan::dose::Plan& plan, std::size_t shard,
                   const std::vector<std::string>& installationArguments, const std::filesystem::path& executableFolder)
{
    if (shard >= plan.shards) {
        throw UsageError("shard " + std::to_string(shard) + ": the plan has the shards 0 to " +
                         std::to_string(plan.shards - 1));
    }
    const ExposureKey key = plannedKeys(plan)[shard];
    const AuditOptions options = plannedOptions(plan, installationArguments, executableFolder);
    const std::unique_ptr<DoseFactorCalculator> calculator = calculatorOf(options);
    const CachedComputation computed = factorsFor({key}, *calculator, cacheOf(options), [](double) {});
    for (const std::string& notice : computed.notices)
        std::cerr << "tolvan-batch: " << notice << "\n";
    const DoseFactor& factor = computed.factors.front();
    if (!factor.failure.empty())
        throw std::runtime_error("shard " + std::to_string(shard) + " (" + key.text() + "): " + factor.failure);
    tolvan::exchange::writeWholeFile(plan.resultFile(shard), shardResultJson(plan, shard, key));
}

int mergeAuditPlan(const tolvan::dose::Plan& plan, const std::vector<std::string>& installationArguments,
                   const std::filesystem::path& executableFolder)
{
    const std::vector<ExposureKey> keys = plannedKeys(plan);
    std::vector<std::size_t> unusable;
    std::string problems;
    for (std::size_t k = 0; k < plan.shards; ++k) {
        if (const auto problem = shardResultProblem(plan, k, keys[k])) {
            unusable.push_back(k);
            problems += "\n  " + *problem;
        }
    }
    if (!unusable.empty()) {
        std::string list;
        for (const std::size_t k : unusable)
            list += (list.empty() ? "" : " ") + std::to_string(k);
        throw PlanError(std::to_string(unusable.size()) + " of " + std::to_string(plan.shards) +
                        " exposures are not computed:" + problems + "\nRun those shards again (" +
                        tolvan::dose::shellQuoted((executableFolder / "tolvan-batch").string()) + " shard " +
                        tolvan::dose::shellQuoted(plan.folder.string()) + " K for K in " + list + ")");
    }
    return runAudit(plannedOptions(plan, installationArguments, executableFolder));
}

}  // namespace tolvan::audit
