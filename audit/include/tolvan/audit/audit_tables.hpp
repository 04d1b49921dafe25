#pragma once
// The audit's tables as text: the exposures (CSV and JSON), the summary per device and
// view, and the accumulated AGD per breast and exam.

#include "tolvan/audit/audit_run.hpp"
#include "tolvan/audit/reference_levels.hpp"

#include <string>

namespace audit {

struct TableOptions {
    bool ShowPaths = false;              // the path relative to the audited root
    bool PatientIdentification = false;  // name, ID and birth date
};

std::string ExposuresCsv(const std::vector<AuditRow>& rows, const TableOptions& options);
std::string ExposuresJson(const AuditResult& result, const TableOptions& options);

// Per device and view: the count; per 10 mm band of compressed thickness the median AGD
// of the unit and of the system and the ratio's median and quartiles; and across devices
// the 75th percentile of the devices' medians, as dose reference levels are set; and the
// share of the compared exposures whose system's AGD lies above each reference level.
std::string SummaryCsv(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels);
std::string AccumulatedCsv(const std::vector<AccumulatedRow>& rows);

// How many exposures were compared with a level and how many lay above it.
struct LevelCount {
    std::size_t Compared = 0, Above = 0;
    void Add(std::optional<bool> isAbove)
    {
        if (!isAbove)
            return;
        ++Compared;
        Above += *isAbove ? 1 : 0;
    }
    double Share() const { return Compared ? static_cast<double>(Above) / Compared : 0.0; }
};

// The value at fraction p (0 ... 1) of the sorted values, linearly interpolated.
double Percentile(std::vector<double> values, double p);

}  // namespace audit
