#include "tolvan/audit/audit_tables.hpp"

#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/json/json.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace audit {
namespace {

using tolvan::json::Json;

// A column: its name, and the row's value as a number or a text.
struct Column {
    const char* Name;
    std::function<std::optional<double>(const AuditRow&)> Number;
    std::function<std::string(const AuditRow&)> Text;
};

Column Num(const char* name, std::function<std::optional<double>(const AuditRow&)> of)
{
    return {name, of, nullptr};
}
Column Txt(const char* name, std::function<std::string(const AuditRow&)> of)
{
    return {name, nullptr, of};
}

std::optional<double> Whole(const std::optional<int>& value)
{
    return value ? std::optional<double>(*value) : std::nullopt;
}

std::vector<Column> ColumnsFor(const TableOptions& options)
{
    std::vector<Column> c;
    c.push_back(Txt("file", [](const AuditRow& r) { return r.FileHash; }));
    if (options.ShowPaths)
        c.push_back(Txt("path", [](const AuditRow& r) { return r.RelativePath; }));
    c.push_back(Txt("exam", [](const AuditRow& r) { return r.ExamHash; }));
    c.push_back(Txt("event_uid", [](const AuditRow& r) { return r.EventUid; }));
    c.push_back(Txt("matched_by", [](const AuditRow& r) { return r.MatchedBy; }));
    c.push_back(Txt("date", [](const AuditRow& r) { return r.Date; }));
    c.push_back(Txt("time", [](const AuditRow& r) { return r.Time; }));
    c.push_back(Txt("device", [](const AuditRow& r) { return r.Device; }));
    c.push_back(Txt("laterality", [](const AuditRow& r) { return r.Laterality; }));
    c.push_back(Txt("view", [](const AuditRow& r) { return r.View; }));
    c.push_back(Txt("event_type", [](const AuditRow& r) { return r.EventType; }));
    c.push_back(Num("projections", [](const AuditRow& r) { return Whole(r.Projections); }));
    c.push_back(Num("sweep_deg", [](const AuditRow& r) { return r.SweepDeg; }));
    c.push_back(Num("tube_angle_deg", [](const AuditRow& r) { return r.TubeAngleDeg; }));
    c.push_back(Txt("sweep_origin", [](const AuditRow& r) { return r.SweepOrigin; }));
    c.push_back(Num("kv", [](const AuditRow& r) { return r.Kv; }));
    c.push_back(Txt("target", [](const AuditRow& r) { return r.Target; }));
    c.push_back(Txt("filters", [](const AuditRow& r) { return r.Filters; }));
    c.push_back(Txt("filter_assumed", [](const AuditRow& r) { return std::string(r.FilterAssumed ? "yes" : "no"); }));
    c.push_back(Num("thickness_recorded_mm", [](const AuditRow& r) { return r.ThicknessRecordedMm; }));
    c.push_back(Num("thickness_used_mm", [](const AuditRow& r) { return Whole(r.ThicknessUsedMm); }));
    c.push_back(Num("force_n", [](const AuditRow& r) { return r.ForceN; }));
    c.push_back(Num("sid_mm", [](const AuditRow& r) { return r.SidMm; }));
    c.push_back(Num("gap_mm", [](const AuditRow& r) { return r.GapMm; }));
    c.push_back(Txt("gap_origin", [](const AuditRow& r) { return r.GapOrigin; }));
    c.push_back(Num("kerma_recorded_mGy", [](const AuditRow& r) { return r.KermaRecordedMGy; }));
    c.push_back(Num("kerma_used_mGy", [](const AuditRow& r) { return r.KermaUsedMGy; }));
    c.push_back(Txt("kerma_source", [](const AuditRow& r) { return r.KermaSource; }));
    c.push_back(Num("hvl_recorded_mm_al", [](const AuditRow& r) { return r.HvlRecordedMm; }));
    c.push_back(Num("hvl_computed_mm_al", [](const AuditRow& r) { return r.HvlComputedMm; }));
    c.push_back(Num("glandularity_percent", [](const AuditRow& r) { return Whole(r.GlandularPercent); }));
    c.push_back(Txt("glandularity_origin", [](const AuditRow& r) { return r.GlandularOrigin; }));
    c.push_back(Num("percent_fibroglandular_listed", [](const AuditRow& r) { return r.PercentFibroglandular; }));
    c.push_back(Num("unit_agd_mGy", [](const AuditRow& r) { return r.UnitAgdMGy; }));
    c.push_back(Txt("unit_agd_source", [](const AuditRow& r) { return r.UnitAgdSource; }));
    c.push_back(Num("agd_per_incident_air_kerma", [](const AuditRow& r) { return r.DosePerKerma; }));
    c.push_back(Num("system_agd_mGy", [](const AuditRow& r) { return r.SystemAgdMGy; }));
    c.push_back(Num("system_agd_stderr_mGy", [](const AuditRow& r) { return r.SystemAgdStderrMGy; }));
    c.push_back(Num("ratio_system_to_unit", [](const AuditRow& r) { return r.Ratio; }));
    c.push_back(Num("hvl_modelled_mm_al", [](const AuditRow& r) { return r.HvlModelledMm; }));
    c.push_back(Num("system_agd_modelled_mGy", [](const AuditRow& r) { return r.SystemAgdModelledMGy; }));
    c.push_back(Num("ratio_modelled_to_unit", [](const AuditRow& r) { return r.RatioModelled; }));
    c.push_back(Txt("status_kind", [](const AuditRow& r) { return std::string(StatusKindName(r.Outcome)); }));
    c.push_back(Txt("status", [](const AuditRow& r) { return r.Status; }));
    c.push_back(Txt("note", [](const AuditRow& r) { return r.Note; }));
    if (options.PatientIdentification) {
        c.push_back(Txt("patient_name", [](const AuditRow& r) { return r.PatientName; }));
        c.push_back(Txt("patient_id", [](const AuditRow& r) { return r.PatientId; }));
        c.push_back(Txt("patient_birth_date", [](const AuditRow& r) { return r.PatientBirthDate; }));
    }
    return c;
}

std::string CsvNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// RFC 4180: a field with a comma, quote or line break is quoted, quotes doubled. A field
// that a spreadsheet would take for a formula is prefixed with an apostrophe.
std::string CsvField(const std::string& text)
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

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + fields[i];
    return line + "\n";
}

std::string Opt(const std::optional<double>& v)
{
    return v ? CsvNumber(*v) : "";
}

double Median(const std::vector<double>& values)
{
    return Percentile(values, 0.5);
}

int Band(double thicknessMm)
{
    return static_cast<int>(std::floor(thicknessMm / 10.0)) * 10;
}

}  // namespace

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const double at = p * (values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(values.size() - 1, below + 1);
    return values[below] + (values[above] - values[below]) * (at - below);
}

std::string ExposuresCsv(const std::vector<AuditRow>& rows, const TableOptions& options)
{
    const std::vector<Column> columns = ColumnsFor(options);
    std::vector<std::string> header;
    for (const Column& c : columns)
        header.push_back(c.Name);
    std::string csv = CsvLine(header);
    for (const AuditRow& row : rows) {
        std::vector<std::string> fields;
        for (const Column& c : columns)
            fields.push_back(c.Number ? Opt(c.Number(row)) : CsvField(c.Text(row)));
        csv += CsvLine(fields);
    }
    return csv;
}

std::string ExposuresJson(const AuditResult& result, const TableOptions& options)
{
    const std::vector<Column> columns = ColumnsFor(options);
    Json rows = Json::array();
    for (const AuditRow& auditRow : result.Rows) {
        Json row = Json::object();
        for (const Column& c : columns) {
            if (c.Number)
                row[c.Name] = c.Number(auditRow).value_or(std::nan(""));
            else
                row[c.Name] = c.Text(auditRow);
        }
        rows.push_back(std::move(row));
    }
    Json counts;
    counts["files"] = static_cast<double>(result.Files);
    counts["skipped"] = static_cast<double>(result.Skipped.size());
    counts["exposures"] = static_cast<double>(result.Rows.size());
    counts["distinct_exposures"] = static_cast<double>(result.DistinctExposures);
    counts["computed"] = static_cast<double>(result.Computed);
    counts["from_cache"] = static_cast<double>(result.FromCache);
    counts["failed"] = static_cast<double>(result.Failed);
    // Rows per kind of status, in the order the statuses are decided.
    std::map<RowStatus, std::size_t> kinds;
    for (const AuditRow& row : result.Rows)
        ++kinds[row.Outcome];
    Json statuses = Json::object();
    for (const auto& [kind, count] : kinds)
        statuses[StatusKindName(kind)] = static_cast<double>(count);
    counts["statuses"] = statuses;
    Json json;
    json["counts"] = counts;
    json["exposures"] = rows;
    return tolvan::json::text(json) + "\n";
}

std::string SummaryCsv(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels)
{
    struct Cell {
        std::vector<double> Unit, System, Ratio;
        std::size_t Count = 0;
        std::vector<LevelCount> Levels;
    };
    // (device, view, band) -> cell; band -1 holds the device and view as a whole.
    std::map<std::tuple<std::string, std::string, int>, Cell> cells;
    for (const AuditRow& row : rows) {
        if (!OfAPatient(row.Outcome))
            continue;
        for (const int band : {-1, row.ThicknessRecordedMm ? Band(*row.ThicknessRecordedMm) : -2}) {
            if (band == -2)
                continue;
            Cell& cell = cells[{row.Device, row.View, band}];
            ++cell.Count;
            if (row.UnitAgdMGy && *row.UnitAgdMGy > 0)
                cell.Unit.push_back(*row.UnitAgdMGy);
            if (row.SystemAgdMGy)
                cell.System.push_back(*row.SystemAgdMGy);
            if (row.Ratio)
                cell.Ratio.push_back(*row.Ratio);
            cell.Levels.resize(levels.size());
            for (std::size_t l = 0; l < levels.size(); ++l)
                cell.Levels[l].Add(AboveLevel(row, levels[l]));
        }
    }
    const auto number = [](const std::vector<double>& v, double p) {
        return v.empty() ? std::string() : CsvNumber(Percentile(v, p));
    };
    std::vector<std::string> header{
        "device",       "view",      "thickness_band_mm", "count", "median_unit_agd_mGy", "median_system_agd_mGy",
        "median_ratio", "ratio_p25", "ratio_p75"};
    for (const ReferenceLevel& level : levels)
        header.push_back("share_above_" + level.Name);
    std::string csv = CsvLine(header);
    // Across devices: the 75th percentile of the devices' medians, per view and band.
    std::map<std::pair<std::string, int>, std::pair<std::vector<double>, std::vector<double>>> medians;
    for (const auto& [place, cell] : cells) {
        const auto& [device, view, band] = place;
        const std::string bandText = band < 0 ? "all" : std::to_string(band) + "-" + std::to_string(band + 10);
        std::vector<std::string> fields{CsvField(device),           CsvField(view),           bandText,
                                        std::to_string(cell.Count), number(cell.Unit, 0.5),   number(cell.System, 0.5),
                                        number(cell.Ratio, 0.5),    number(cell.Ratio, 0.25), number(cell.Ratio, 0.75)};
        for (const LevelCount& count : cell.Levels)
            fields.push_back(count.Compared ? CsvNumber(count.Share()) : "");
        csv += CsvLine(fields);
        if (!cell.Unit.empty())
            medians[{view, band}].first.push_back(Median(cell.Unit));
        if (!cell.System.empty())
            medians[{view, band}].second.push_back(Median(cell.System));
    }
    for (const auto& [place, values] : medians) {
        const auto& [view, band] = place;
        const std::string bandText = band < 0 ? "all" : std::to_string(band) + "-" + std::to_string(band + 10);
        std::vector<std::string> fields{"all devices: 75th percentile of the devices' medians",
                                        CsvField(view),
                                        bandText,
                                        "",
                                        number(values.first, 0.75),
                                        number(values.second, 0.75),
                                        "",
                                        "",
                                        ""};
        fields.resize(fields.size() + levels.size());
        csv += CsvLine(fields);
    }
    return csv;
}

std::string AccumulatedCsv(const std::vector<AccumulatedRow>& rows)
{
    std::string csv = CsvLine({"exam", "laterality", "events", "events_computed", "unit_agd_sum_mGy",
                               "system_agd_sum_mGy", "report_accumulated_agd_mGy", "contrast_enhanced"});
    for (const AccumulatedRow& r : rows) {
        csv += CsvLine({r.ExamHash, CsvField(r.Laterality), std::to_string(r.Events), std::to_string(r.EventsComputed),
                        CsvNumber(r.UnitAgdMGy), r.EventsComputed ? CsvNumber(r.SystemAgdMGy) : "",
                        Opt(r.ReportAccumulatedMGy), r.ContrastEnhanced ? "yes" : "no"});
    }
    return csv;
}

}  // namespace audit
