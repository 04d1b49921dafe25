#include "tolvan/audit/audit_command.hpp"

#include "tolvan/audit/audit_plots.hpp"
#include "tolvan/audit/report_page.hpp"
#include "tolvan/audit/unit_sweeps.hpp"
#include "tolvan/dose/allowed_cpus.hpp"
#include "tolvan/dose/job_runner.hpp"
#include "tolvan/dose/progress_line.hpp"
#include "tolvan/dose/run_directory.hpp"

#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/options/option_table.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <memory>

#include <sys/stat.h>

namespace tolvan::audit {
namespace {

using tolvan::dose::UsageError;

double numberArgument(const std::string& option, const std::string& text, double low, double high)
{
    const std::optional<double> value = tolvan::options::readNumber(text);
    if (!value || !(*value >= low && *value <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", low, high);
        throw UsageError(option + " " + text + ": a number from " + range + " is expected");
    }
    return *value;
}

int wholeArgument(const std::string& option, const std::string& text, int low, int high)
{
    const double value = numberArgument(option, text, low, high);
    if (value != std::floor(value))
        throw UsageError(option + " " + text + ": a whole number is expected");
    return static_cast<int>(value);
}

std::string timestamped()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[32];
    std::strftime(name, sizeof name, "audit-%Y%m%d-%H%M%S", &local);
    return name;
}

// A new folder for the results; an existing one only with --force. `created` says which.
std::filesystem::path makeOutputFolder(const AuditOptions& options, bool& created)
{
    const std::filesystem::path folder = options.outputFolder.value_or(timestamped());
    const std::string name = tolvan::exchange::escapedForMessage(folder.string());
    struct stat standing { };
    if (::lstat(folder.c_str(), &standing) == 0 && S_ISLNK(standing.st_mode) &&
        ::stat(folder.c_str(), &standing) != 0) {
        std::error_code ignored;
        throw UsageError(name + ": a link to " +
                         tolvan::exchange::escapedForMessage(std::filesystem::read_symlink(folder, ignored).string()) +
                         ", which does not exist: the output folder must be a folder");
    }
    if (::stat(folder.c_str(), &standing) == 0 && !S_ISDIR(standing.st_mode))
        throw UsageError(name + ": a file, not a folder: the output folder must be a folder");
    created = false;
    if (::mkdir(folder.c_str(), 0777) == 0) {
        created = true;
        return folder;
    }
    if (errno == EEXIST && options.force && std::filesystem::is_directory(folder))
        return folder;
    if (errno == EEXIST)
        throw UsageError(folder.string() + ": the output folder exists (--force writes into it)");
    throw std::runtime_error(folder.string() + ": cannot create the output folder: " + std::strerror(errno));
}

// The audit's options, in the order --help shows them.
void addAuditOptions(tolvan::options::OptionTable& t, AuditOptions& o)
{
    Conventions& rules = o.settings.rules;
    const auto set = [](bool& field) { return [&field] { field = true; }; };
    const auto number = [](double& field, double low, double high) {
        return [&field, low, high](const std::string& n, const std::string& v) {
            field = numberArgument(n, v, low, high);
        };
    };
    const auto whole = [](auto& field, int low, int high) {
        return
            [&field, low, high](const std::string& n, const std::string& v) { field = wholeArgument(n, v, low, high); };
    };
    const auto path = [](auto& field) { return [&field](const std::string&, const std::string& v) { field = v; }; };
    t.text("tolvan-batch audit PATH... [options]: the average glandular dose of every exposure of the\n"
           "mammograms and X-ray radiation dose reports under PATH (files and folders, recursively),\n"
           "computed from what the unit recorded, beside the unit's own figure.\n"
           "Output (a new folder; nothing else is written but the cache):\n");
    t.path("--out", "--out DIR", "the results folder                 (audit-YYYYMMDD-HHMMSS)", path(o.outputFolder));
    t.flag("--force", "write into an existing folder", set(o.force));
    t.flag("--show-paths", "add each file's path relative to the audited folder", set(o.tables.showPaths));
    t.flag("--show-patient-identification", "  add the patients' names, IDs and birth dates",
           [&o] { o.tables.patientIdentification = o.settings.reading.reading.patientIdentification = true; });
    t.flag("--show-uids", "the irradiation event UIDs as recorded (default: pseudonyms)", set(o.settings.showUids));
    t.path("--pseudonym-key", "--pseudonym-key FILE",
           "the secret key of the file, exam and event pseudonyms (default:\n"
           "${XDG_CONFIG_HOME:-~/.config}/tolvan/pseudonym-key, made on first use)",
           path(o.pseudonymKeyFile));
    t.path("--reference-levels", "--reference-levels FILE",
           "  your own dose levels by thickness, beside the European\n"
           "guidelines' (CSV: level,thickness_mm,agd_mGy[,2d|tomosynthesis])",
           path(o.referenceLevelsFile));
    t.flag("--quiet", "no progress line", set(o.setup.quiet));
    t.text("Conventions (see audit/README.md):\n");
    t.value(
        "--glandular", "--glandular PCT",
        "glandularity 0-100 % for every exposure (default: recorded, else\n"
        "the typical glandularity for the thickness)",
        [&rules](const std::string& n, const std::string& v) { rules.glandularPercent = wholeArgument(n, v, 0, 100); });
    t.flag("--use-fibroglandular-share",
           "  take a recorded Percent Fibroglandular Tissue (a share of\n"
           "dense area or volume) for the glandularity; by default only listed",
           set(rules.useFibroglandularShare));
    t.value("--gap", "--gap MM", "breast support to image plane where not recorded, 0-50 (20)",
            number(rules.assumedGapMm, 0, 50));
    t.value("--shell", "--shell MM", "adipose shell of the breast model, 0-10   (5)", whole(rules.shellMm, 0, 10));
    t.value("--mo-filter", "", "", number(rules.molybdenumMm, 0, 1));
    t.value("--rh-filter-on-mo", "", "", number(rules.rhodiumOnMolybdenumMm, 0, 1));
    t.value("--rh-filter-on-w", "", "", number(rules.rhodiumOnTungstenMm, 0, 1));
    t.value("--ag-filter", "", "", number(rules.silverMm, 0, 1));
    t.value("--al-filter", "", "", number(rules.aluminiumMm, 0, 5));
    t.text("  --mo-filter MM, --rh-filter-on-mo MM, --rh-filter-on-w MM, --ag-filter MM, --al-filter MM\n"
           "                       filter thickness where only the material is recorded\n"
           "                       (0.030, 0.025, 0.050, 0.050, 0.7)\n");
    t.flag("--entrance-dose-at-4.2cm",
           "  the images' EntranceDoseInmGy is at the 4.2 cm breast\n"
           "reference point (default: incident air kerma at the upper surface)",
           set(rules.entranceDoseAt42mm));
    t.value("--one-projection-dose", "--one-projection-dose TEXT",
            "  the units whose manufacturer (and model) begin with TEXT give\n"
            "one projection's kerma and AGD for a tomosynthesis event (repeatable)",
            [&rules](const std::string&, const std::string& v) { rules.oneProjectionUnits.push_back(v); });
    t.flag("--no-hvl-match", "compute the modelled beam, not one matched to the recorded HVL",
           [&rules] { rules.matchHvl = false; });
    t.text("Calculation:\n");
    t.value("-j,--jobs", "-j N, --jobs N", "readers and engines at once    (the CPUs this process may use)",
            [&o](const std::string& n, const std::string& v) {
                o.engine.jobs = o.settings.reading.workers = wholeArgument(n, v, 1, 4096);
            });
    t.path("--cache", "--cache DIR", "dose factors kept here    (${XDG_CACHE_HOME:-~/.cache}/tolvan)",
           path(o.cacheFolder));
    t.value("--histories", "--histories N", "histories per exposure, first round    (2e6)",
            number(o.engine.histories, 1000, 1e12));
    t.value("--shards", "--shards K", "independent runs per exposure, at least 2 (10)",
            whole(o.engine.shards, 2, 1000));
    t.value("--target-error", "--target-error PCT", "relative standard error to reach       (1)",
            [&o](const std::string& n, const std::string& v) {
                o.engine.targetRelativeError = numberArgument(n, v, 0.01, 100) / 100;
            });
    t.value("--time-limit", "--time-limit S", "seconds to read one file               (30)",
            number(o.settings.reading.secondsPerFile, 0.1, 3600));
    t.path("--data-dir", "", "", path(o.setup.dataDirectory));
    t.path("--engine", "", "", path(o.setup.engine));
    t.path("--tolvan-engine", "", "", path(o.setup.tolvanEngine));
    t.flag("--keep", "", set(o.setup.keep));
    t.text("  --data-dir DIR, --engine PATH, --tolvan-engine PATH, --keep as for dose\n");
    t.positionals([&o](const std::string& input) { o.inputs.emplace_back(input); });
}

tolvan::options::OptionTable auditTable(AuditOptions& o)
{
    tolvan::options::OptionTable t([](const std::string& message) { throw UsageError(message); }, "audit: ");
    addAuditOptions(t, o);
    return t;
}

}  // namespace

AuditOptions parseAuditOptions(const std::vector<std::string>& arguments, const std::filesystem::path& executableFolder)
{
    AuditOptions o;
    o.setup.dataDirectory = executableFolder;
    o.setup.engine = executableFolder / "sub_Tolvan_6";
    o.setup.tolvanEngine = executableFolder / "tolvan-engine";
    const int cores = tolvan::dose::allowedCpus();
    o.engine.jobs = cores;
    o.settings.reading.workers = cores;
    if (!auditTable(o).parse(arguments)) {
        o.help = true;
        return o;
    }
    if (o.inputs.empty())
        throw UsageError("audit: no file or folder to audit");
    o.levels = europeanGuidelineLevels();
    if (o.referenceLevelsFile) {
        try {
            for (ReferenceLevel& level : readReferenceLevels(*o.referenceLevelsFile))
                o.levels.push_back(std::move(level));
        } catch (const std::runtime_error& e) {
            throw UsageError(std::string("--reference-levels: ") + e.what());
        }
    }
    for (const auto& input : o.inputs) {
        if (!std::filesystem::exists(input))
            throw UsageError(input.string() + ": no such file or folder");
        if (!std::filesystem::is_regular_file(input) && !std::filesystem::is_directory(input))
            throw UsageError(input.string() + ": neither a file nor a folder (a FIFO or a device is not audited)");
    }
    return o;
}

std::string auditUsage()
{
    AuditOptions o;
    return auditTable(o).help();
}

bool auditOptionTakesPath(const std::string& option)
{
    AuditOptions o;
    return auditTable(o).takesPath(option);
}

bool auditOptionTakesValue(const std::string& option)
{
    AuditOptions o;
    return auditTable(o).takesValue(option);
}

void writeAuditFiles(const AuditResult& result, const TableOptions& options, const std::vector<ReferenceLevel>& levels,
                     const std::filesystem::path& folder)
{
    using tolvan::exchange::writeWholeFile;
    writeWholeFile(folder / "exposures.csv", exposuresCsv(result.rows, options));
    writeWholeFile(folder / "exposures.json", exposuresJson(result, options));
    writeWholeFile(folder / "summary.csv", summaryCsv(result.rows, levels));
    writeWholeFile(folder / "accumulated.csv", accumulatedCsv(result.accumulated));
    writePlots(result.rows, levels, folder);
    writeWholeFile(folder / "report.html", reportHtml(result, levels, drawReportPictures(result.rows, levels)));
}

AuditOptions preparedForRunning(const AuditOptions& givenOptions)
{
    AuditOptions options = givenOptions;
    const std::filesystem::path keyFile = options.pseudonymKeyFile.value_or(defaultPseudonymKeyFile());
    // A site's key given by the user is used as it is; the user's own is made on first use.
    options.settings.names = Pseudonyms(loadPseudonymKey(keyFile, !options.pseudonymKeyFile));
    // The units' sweeps, for tomosynthesis events that do not record theirs.
    const auto sweeps =
        std::make_shared<std::vector<UnitSweepRow>>(readUnitSweeps(options.setup.dataDirectory / unitSweepsFileName));
    options.settings.rules.sweepOfUnit = [sweeps](const std::string& manufacturer, const std::string& model) {
        return findUnitSweep(*sweeps, manufacturer, model);
    };
    return options;
}

std::unique_ptr<DoseFactorCalculator> calculatorOf(const AuditOptions& options)
{
    // The spectra and jobs come from this very program: its hash is part of the factors' version.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find tolvan-batch itself: " + error.message());
    return std::make_unique<EngineDoseCalculator>(options.setup, self, options.engine);
}

DoseFactorCache cacheOf(const AuditOptions& options)
{
    return DoseFactorCache(options.cacheFolder.value_or(defaultCacheFolder()));
}

// An interrupted audit leaves the output folder as it found it: a folder it made is
// removed (so that the same command can run again), in one that was there (--force) the
// files it added; nothing that stood there before. What it replaced stays replaced.
// `before`: the folder's entries when the run began to write into it (none: it had not).
void removeWhatThisRunMade(const std::filesystem::path& folder, bool created,
                           const std::optional<std::set<std::filesystem::path>>& before)
{
    std::error_code ignored;
    if (created) {
        std::filesystem::remove_all(folder, ignored);
        return;
    }
    if (!before)
        return;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (!before->count(entry.path()))
            std::filesystem::remove(entry.path(), ignored);
    }
}

int runAudit(const AuditOptions& givenOptions)
{
    tolvan::dose::catchInterrupts();
    // Every calculation and the pictures need it: a folder that is not there fails now.
    tolvan::dose::checkTemporaryFolder();
    const AuditOptions options = preparedForRunning(givenOptions);
    bool created = false;
    const std::filesystem::path folder = makeOutputFolder(options, created);
    AuditResult result;
    std::optional<std::set<std::filesystem::path>> before;
    try {
        const std::unique_ptr<DoseFactorCalculator> calculator = calculatorOf(options);
        const DoseFactorCache cache = cacheOf(options);
        tolvan::dose::ProgressLine progress(options.setup.quiet);
        result = auditFiles(options.inputs, options.settings, *calculator, cache,
                            [&](const std::string& line) { progress.show(line); });
        progress.end();
        for (const std::string& line : result.skipped)
            std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(line) << "\n";
        for (const std::string& line : result.cacheNotices)
            std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(line) << "\n";
        tolvan::dose::throwIfInterrupted();
        before.emplace();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            before->insert(entry.path());
        writeAuditFiles(result, options.tables, options.levels, folder);
        // A signal while the files were written: they are whole, but the run was stopped.
        tolvan::dose::throwIfInterrupted();
    } catch (const tolvan::dose::Interrupted&) {
        removeWhatThisRunMade(folder, created, before);
        throw;
    }
    std::cout << "audit: " << result.files << " files, " << result.rows.size() << " exposures, "
              << result.distinctExposures << " distinct exposures: " << result.computed << " computed, "
              << result.fromCache << " from the cache";
    if (result.failed > 0)
        std::cout << ", " << result.failed << " failed";
    std::cout << "; results in " << tolvan::exchange::withoutControlBytes(folder.string()) << "\n";
    if (result.failed == 0)
        return 0;
    // The files are written, but exposures that should have a dose have none: not a success.
    std::string reason;
    for (const AuditRow& row : result.rows) {
        if (row.outcome == RowStatus::CalculationFailed) {
            reason = row.status;
            break;
        }
    }
    std::cerr << "tolvan-batch: " << result.failed << " of " << result.distinctExposures
              << " distinct exposures could not be computed (" << tolvan::exchange::withoutControlBytes(reason)
              << "); their rows say so\n";
    return calculationsFailed;
}

}  // namespace tolvan::audit
