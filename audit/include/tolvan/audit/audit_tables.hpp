#pragma once
// The audit's tables as text: the exposures (CSV and JSON), the summary per device and
// view, and the accumulated AGD per breast and exam.

#include "tolvan/audit/audit_run.hpp"
#include "tolvan/audit/reference_levels.hpp"

#include <string>

namespace tolvan::audit {

struct TableOptions {
    bool showPaths = false;              // the path relative to the audited root
    bool patientIdentification = false;  // name, ID and birth date
};

std::string exposuresCsv(const std::vector<AuditRow>& rows, const TableOptions& options);
std::string exposuresJson(const AuditResult& result, const TableOptions& options);

// Per device and view: the count; per 10 mm band of compressed thickness the median AGD
// of the unit and of the system and the ratio's median and quartiles; and across devices
// the 75th percentile of the devices' medians, as dose reference levels are set; and the
// share of the compared exposures whose system's AGD lies above each reference level.
std::string summaryCsv(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels);
std::string accumulatedCsv(const std::vector<AccumulatedRow>& rows);

// How many exposures were compared with a level and how many lay above it.
struct LevelCount {
    std::size_t compared = 0, above = 0;
    void add(std::optional<bool> isAbove)
    {
        if (!isAbove)
            return;
        ++compared;
        above += *isAbove ? 1 : 0;
    }
    double share() const { return compared ? static_cast<double>(above) / compared : 0.0; }
};

// The value at fraction p (0 ... 1) of the sorted values, linearly interpolated.
double percentile(std::vector<double> values, double p);

}  // namespace tolvan::audit
