#pragma once
// An audit from files to rows: read every file in the workers, join the records into
// exposures, apply the units' conventions, compute each distinct exposure's dose factor
// once (or take it from the cache) and multiply it by the exposure's incident air kerma.

#include "tolvan/audit/audit_row.hpp"
#include "tolvan/audit/dose_factor_cache.hpp"
#include "tolvan/audit/exposure_evaluation.hpp"
#include "tolvan/audit/pseudonyms.hpp"
#include "tolvan/audit/reading_workers.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tolvan::audit {

struct AccumulatedRow {
    std::string examHash;
    std::string laterality;
    std::size_t events = 0, eventsComputed = 0;
    double unitAgdMGy = 0.0;    // sum over the events with a unit's dose
    double systemAgdMGy = 0.0;  // sum over the computed events
    std::optional<double> reportAccumulatedMGy;
    bool contrastEnhanced = false;  // the sums hold a contrast-enhanced pair's two exposures
};

struct AuditResult {
    std::vector<AuditRow> rows;
    std::vector<AccumulatedRow> accumulated;
    std::vector<std::string> skipped;  // one line per file that is not DICOM or no mammography object
    std::size_t files = 0;
    // Of the distinct exposures to compute: calculated now, taken from the cache, and
    // calculated without a factor (their rows say "calculation failed: ...").
    std::size_t distinctExposures = 0, computed = 0, fromCache = 0, failed = 0;
    std::vector<std::string> cacheNotices;  // CachedComputation::Notices
};

struct AuditSettings {
    Conventions rules;
    WorkerOptions reading;
    Pseudonyms names{std::string()};  // of files, exams and events
    bool showUids = false;            // the raw irradiation event UID instead of its pseudonym
};

// `onProgress` gets a line for the user from time to time.
AuditResult auditFiles(const std::vector<std::filesystem::path>& roots, const AuditSettings& settings,
                       DoseFactorCalculator& calculator, const DoseFactorCache& cache,
                       const std::function<void(const std::string&)>& onProgress);

}  // namespace tolvan::audit
