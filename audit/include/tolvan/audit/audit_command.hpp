#pragma once
// tolvan-batch audit PATH... : the dose audit of real exams, from the command line to the
// files in the output folder.

#include "tolvan/audit/audit_run.hpp"
#include "tolvan/audit/audit_tables.hpp"
#include "tolvan/audit/engine_dose_calculator.hpp"
#include "tolvan/audit/reference_levels.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::audit {

struct AuditOptions {
    bool help = false;  // --help: print auditUsage() and do nothing else
    std::vector<std::filesystem::path> inputs;
    std::optional<std::filesystem::path> outputFolder;  // none: audit-YYYYMMDD-HHMMSS
    bool force = false;
    std::optional<std::filesystem::path> cacheFolder;  // none: defaultCacheFolder()
    TableOptions tables;
    AuditSettings settings;
    EngineRunOptions engine;
    tolvan::dose::Installation setup;
    std::optional<std::filesystem::path> referenceLevelsFile;  // a user's own levels
    std::vector<ReferenceLevel> levels;                        // the European guidelines' and the user's
    std::optional<std::filesystem::path> pseudonymKeyFile;     // none: defaultPseudonymKeyFile()
};

// Throws tolvan::dose::UsageError for a malformed or refused command line.
AuditOptions parseAuditOptions(const std::vector<std::string>& arguments,
                               const std::filesystem::path& executableFolder);
std::string auditUsage();

// Whether an option of the audit names a file or a folder, and whether it takes a value at
// all (the options' table, which the audit's plan records by).
bool auditOptionTakesPath(const std::string& option);
bool auditOptionTakesValue(const std::string& option);

// The exit status of an audit whose files are written but some of whose distinct exposures
// could not be computed (their rows say "calculation failed: ..."), as for an engine
// that failed in tolvan-batch dose.
inline constexpr int calculationsFailed = 3;

// Runs the audit and writes its files; returns the exit status (0, or calculationsFailed).
// Throws tolvan::dose::UsageError
// for an output folder that exists (without --force) and std::runtime_error for files
// that cannot be written.
int runAudit(const AuditOptions& options);

// The options as the audit runs with them: the pseudonym key loaded (or made), the units'
// sweeps read. Throws std::runtime_error for a key or a data file that cannot be used.
AuditOptions preparedForRunning(const AuditOptions& options);
// The options' calculator: the engine through the dose library.
std::unique_ptr<DoseFactorCalculator> calculatorOf(const AuditOptions& options);
// The options' dose-factor cache (--cache, else the user's).
DoseFactorCache cacheOf(const AuditOptions& options);

// The files of an audit in `folder` (which exists), report.html among them.
void writeAuditFiles(const AuditResult& result, const TableOptions& options, const std::vector<ReferenceLevel>& levels,
                     const std::filesystem::path& folder);

}  // namespace tolvan::audit
