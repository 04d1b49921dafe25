#include "tolvan/audit/audit_tables.hpp"

#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/json/json.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace tolvan::audit {
namespace {

using tolvan::json::Json;

// A column: its name, and the row's value as a number or a text.
struct Column {
    const char* name;
    std::function<std::optional<double>(const AuditRow&)> number;
    std::function<std::string(const AuditRow&)> text;
};

Column num(const char* name, std::function<std::optional<double>(const AuditRow&)> of)
{
    return {name, of, nullptr};
}
Column txt(const char* name, std::function<std::string(const AuditRow&)> of)
{
    return {name, nullptr, of};
}

std::optional<double> whole(const std::optional<int>& value)
{
    return value ? std::optional<double>(*value) : std::nullopt;
}

std::vector<Column> columnsFor(const TableOptions& options)
{
    std::vector<Column> c;
    c.push_back(txt("file", [](const AuditRow& r) { return r.fileHash; }));
    if (options.showPaths)
        c.push_back(txt("path", [](const AuditRow& r) { return r.relativePath; }));
    c.push_back(txt("exam", [](const AuditRow& r) { return r.examHash; }));
    c.push_back(txt("event_uid", [](const AuditRow& r) { return r.eventUid; }));
    c.push_back(txt("matched_by", [](const AuditRow& r) { return r.matchedBy; }));
    c.push_back(txt("date", [](const AuditRow& r) { return r.date; }));
    c.push_back(txt("time", [](const AuditRow& r) { return r.time; }));
    c.push_back(txt("device", [](const AuditRow& r) { return r.device; }));
    c.push_back(txt("laterality", [](const AuditRow& r) { return r.laterality; }));
    c.push_back(txt("view", [](const AuditRow& r) { return r.view; }));
    c.push_back(txt("event_type", [](const AuditRow& r) { return r.eventType; }));
    c.push_back(num("projections", [](const AuditRow& r) { return whole(r.projections); }));
    c.push_back(num("sweep_deg", [](const AuditRow& r) { return r.sweepDeg; }));
    c.push_back(num("tube_angle_deg", [](const AuditRow& r) { return r.tubeAngleDeg; }));
    c.push_back(txt("sweep_origin", [](const AuditRow& r) { return r.sweepOrigin; }));
    c.push_back(num("kv", [](const AuditRow& r) { return r.kv; }));
    c.push_back(txt("target", [](const AuditRow& r) { return r.target; }));
    c.push_back(txt("filters", [](const AuditRow& r) { return r.filters; }));
    c.push_back(txt("filter_assumed", [](const AuditRow& r) { return std::string(r.filterAssumed ? "yes" : "no"); }));
    c.push_back(num("thickness_recorded_mm", [](const AuditRow& r) { return r.thicknessRecordedMm; }));
    c.push_back(num("thickness_used_mm", [](const AuditRow& r) { return whole(r.thicknessUsedMm); }));
    c.push_back(num("force_n", [](const AuditRow& r) { return r.forceN; }));
    c.push_back(num("sid_mm", [](const AuditRow& r) { return r.sidMm; }));
    c.push_back(num("gap_mm", [](const AuditRow& r) { return r.gapMm; }));
    c.push_back(txt("gap_origin", [](const AuditRow& r) { return r.gapOrigin; }));
    c.push_back(num("kerma_recorded_mGy", [](const AuditRow& r) { return r.kermaRecordedMGy; }));
    c.push_back(num("kerma_used_mGy", [](const AuditRow& r) { return r.kermaUsedMGy; }));
    c.push_back(txt("kerma_source", [](const AuditRow& r) { return r.kermaSource; }));
    c.push_back(num("hvl_recorded_mm_al", [](const AuditRow& r) { return r.hvlRecordedMm; }));
    c.push_back(num("hvl_computed_mm_al", [](const AuditRow& r) { return r.hvlComputedMm; }));
    c.push_back(num("glandularity_percent", [](const AuditRow& r) { return whole(r.glandularPercent); }));
    c.push_back(txt("glandularity_origin", [](const AuditRow& r) { return r.glandularOrigin; }));
    c.push_back(num("percent_fibroglandular_listed", [](const AuditRow& r) { return r.percentFibroglandular; }));
    c.push_back(num("unit_agd_mGy", [](const AuditRow& r) { return r.unitAgdMGy; }));
    c.push_back(txt("unit_agd_source", [](const AuditRow& r) { return r.unitAgdSource; }));
    c.push_back(num("agd_per_incident_air_kerma", [](const AuditRow& r) { return r.dosePerKerma; }));
    c.push_back(num("system_agd_mGy", [](const AuditRow& r) { return r.systemAgdMGy; }));
    c.push_back(num("system_agd_stderr_mGy", [](const AuditRow& r) { return r.systemAgdStderrMGy; }));
    c.push_back(num("ratio_system_to_unit", [](const AuditRow& r) { return r.ratio; }));
    c.push_back(num("hvl_modelled_mm_al", [](const AuditRow& r) { return r.hvlModelledMm; }));
    c.push_back(num("system_agd_modelled_mGy", [](const AuditRow& r) { return r.systemAgdModelledMGy; }));
    c.push_back(num("ratio_modelled_to_unit", [](const AuditRow& r) { return r.ratioModelled; }));
    c.push_back(txt("status_kind", [](const AuditRow& r) { return std::string(statusKindName(r.outcome)); }));
    c.push_back(txt("status", [](const AuditRow& r) { return r.status; }));
    c.push_back(txt("note", [](const AuditRow& r) { return r.note; }));
    if (options.patientIdentification) {
        c.push_back(txt("patient_name", [](const AuditRow& r) { return r.patientName; }));
        c.push_back(txt("patient_id", [](const AuditRow& r) { return r.patientId; }));
        c.push_back(txt("patient_birth_date", [](const AuditRow& r) { return r.patientBirthDate; }));
    }
    return c;
}

std::string csvNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// RFC 4180: a field with a comma, quote or line break is quoted, quotes doubled. A field
// that a spreadsheet would take for a formula is prefixed with an apostrophe.
std::string csvField(const std::string& text)
{
    // DICOM text is the unit's: an escape sequence or a bell in a Manufacturer must not
    // reach a spreadsheet or a terminal that shows the file.
    std::string value = tolvan::exchange::withoutControlBytes(text);
    if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@')) {
        value = "'" + value;
    }
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (const char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string csvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + fields[i];
    return line + "\n";
}

std::string opt(const std::optional<double>& v)
{
    return v ? csvNumber(*v) : "";
}

double median(const std::vector<double>& values)
{
    return percentile(values, 0.5);
}

int band(double thicknessMm)
{
    return static_cast<int>(std::floor(thicknessMm / 10.0)) * 10;
}

}  // namespace

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const double at = p * (values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(values.size() - 1, below + 1);
    return values[below] + (values[above] - values[below]) * (at - below);
}

std::string exposuresCsv(const std::vector<AuditRow>& rows, const TableOptions& options)
{
    const std::vector<Column> columns = columnsFor(options);
    std::vector<std::string> header;
    for (const Column& c : columns)
        header.push_back(c.name);
    std::string csv = csvLine(header);
    for (const AuditRow& row : rows) {
        std::vector<std::string> fields;
        for (const Column& c : columns)
            fields.push_back(c.number ? opt(c.number(row)) : csvField(c.text(row)));
        csv += csvLine(fields);
    }
    return csv;
}

std::string exposuresJson(const AuditResult& result, const TableOptions& options)
{
    const std::vector<Column> columns = columnsFor(options);
    Json rows = Json::array();
    for (const AuditRow& auditRow : result.rows) {
        Json row = Json::object();
        for (const Column& c : columns) {
            if (c.number)
                row[c.name] = c.number(auditRow).value_or(std::nan(""));
            else
                row[c.name] = c.text(auditRow);
        }
        rows.push_back(std::move(row));
    }
    Json counts;
    counts["files"] = static_cast<double>(result.files);
    counts["skipped"] = static_cast<double>(result.skipped.size());
    counts["exposures"] = static_cast<double>(result.rows.size());
    counts["distinct_exposures"] = static_cast<double>(result.distinctExposures);
    counts["computed"] = static_cast<double>(result.computed);
    counts["from_cache"] = static_cast<double>(result.fromCache);
    counts["failed"] = static_cast<double>(result.failed);
    // Rows per kind of status, in the order the statuses are decided.
    std::map<RowStatus, std::size_t> kinds;
    for (const AuditRow& row : result.rows)
        ++kinds[row.outcome];
    Json statuses = Json::object();
    for (const auto& [kind, count] : kinds)
        statuses[statusKindName(kind)] = static_cast<double>(count);
    counts["statuses"] = statuses;
    Json json;
    json["counts"] = counts;
    json["exposures"] = rows;
    return tolvan::json::text(json) + "\n";
}

std::string summaryCsv(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels)
{
    struct Cell {
        std::vector<double> unit, system, ratio;
        std::size_t count = 0;
        std::vector<LevelCount> levels;
    };
    // (device, view, band) -> cell; band -1 holds the device and view as a whole.
    std::map<std::tuple<std::string, std::string, int>, Cell> cells;
    for (const AuditRow& row : rows) {
        if (!ofAPatient(row.outcome))
            continue;
        for (const int band : {-1, row.thicknessRecordedMm ? band(*row.thicknessRecordedMm) : -2}) {
            if (band == -2)
                continue;
            Cell& cell = cells[{row.device, row.view, band}];
            ++cell.count;
            if (row.unitAgdMGy && *row.unitAgdMGy > 0)
                cell.unit.push_back(*row.unitAgdMGy);
            if (row.systemAgdMGy)
                cell.system.push_back(*row.systemAgdMGy);
            if (row.ratio)
                cell.ratio.push_back(*row.ratio);
            cell.levels.resize(levels.size());
            for (std::size_t l = 0; l < levels.size(); ++l)
                cell.levels[l].add(aboveLevel(row, levels[l]));
        }
    }
    const auto number = [](const std::vector<double>& v, double p) {
        return v.empty() ? std::string() : csvNumber(percentile(v, p));
    };
    std::vector<std::string> header{
        "device",       "view",      "thickness_band_mm", "count", "median_unit_agd_mGy", "median_system_agd_mGy",
        "median_ratio", "ratio_p25", "ratio_p75"};
    for (const ReferenceLevel& level : levels)
        header.push_back("share_above_" + level.name);
    std::string csv = csvLine(header);
    // Across devices: the 75th percentile of the devices' medians, per view and band.
    std::map<std::pair<std::string, int>, std::pair<std::vector<double>, std::vector<double>>> medians;
    for (const auto& [place, cell] : cells) {
        const auto& [device, view, band] = place;
        const std::string bandText = band < 0 ? "all" : std::to_string(band) + "-" + std::to_string(band + 10);
        std::vector<std::string> fields{csvField(device),           csvField(view),           bandText,
                                        std::to_string(cell.count), number(cell.unit, 0.5),   number(cell.system, 0.5),
                                        number(cell.ratio, 0.5),    number(cell.ratio, 0.25), number(cell.ratio, 0.75)};
        for (const LevelCount& count : cell.levels)
            fields.push_back(count.compared ? csvNumber(count.share()) : "");
        csv += csvLine(fields);
        if (!cell.unit.empty())
            medians[{view, band}].first.push_back(median(cell.unit));
        if (!cell.system.empty())
            medians[{view, band}].second.push_back(median(cell.system));
    }
    for (const auto& [place, values] : medians) {
        const auto& [view, band] = place;
        const std::string bandText = band < 0 ? "all" : std::to_string(band) + "-" + std::to_string(band + 10);
        std::vector<std::string> fields{"all devices: 75th percentile of the devices' medians",
                                        csvField(view),
                                        bandText,
                                        "",
                                        number(values.first, 0.75),
                                        number(values.second, 0.75),
                                        "",
                                        "",
                                        ""};
        fields.resize(fields.size() + levels.size());
        csv += csvLine(fields);
    }
    return csv;
}

std::string accumulatedCsv(const std::vector<AccumulatedRow>& rows)
{
    std::string csv = csvLine({"exam", "laterality", "events", "events_computed", "unit_agd_sum_mGy",
                               "system_agd_sum_mGy", "report_accumulated_agd_mGy", "contrast_enhanced"});
    for (const AccumulatedRow& r : rows) {
        csv += csvLine({r.examHash, csvField(r.laterality), std::to_string(r.events), std::to_string(r.eventsComputed),
                        csvNumber(r.unitAgdMGy), r.eventsComputed ? csvNumber(r.systemAgdMGy) : "",
                        opt(r.reportAccumulatedMGy), r.contrastEnhanced ? "yes" : "no"});
    }
    return csv;
}

}  // namespace tolvan::audit
