#include "tolvan/audit/report_page.hpp"

#include "tolvan/audit/audit_tables.hpp"

#include <QtCore/QByteArray>

#include <cmath>
#include <cstdio>
#include <map>

namespace audit {
namespace {

std::string Number(double value, const char* format = "%.3g")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Cell(const std::string& text, bool number = false)
{
    return std::string(number ? "<td class=\"n\">" : "<td>") + HtmlEscaped(text) + "</td>";
}

std::string HeadRow(const std::vector<std::string>& names)
{
    std::string row = "<tr>";
    for (const std::string& name : names)
        row += "<th>" + HtmlEscaped(name) + "</th>";
    return row + "</tr>\n";
}

std::string Picture(const std::string& png, const std::string& description)
{
    const QByteArray base64 = QByteArray::fromStdString(png).toBase64();
    return "<figure><img src=\"data:image/png;base64," + base64.toStdString() + "\" alt=\"" + HtmlEscaped(description) +
        "\"><figcaption>" + HtmlEscaped(description) + "</figcaption></figure>\n";
}

struct DeviceFigures {
    std::size_t Exposures = 0, Computed = 0, Tomosynthesis = 0;
    std::vector<double> Ratios;
    std::vector<LevelCount> Levels;
};

std::string DeviceTable(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels)
{
    std::map<std::string, DeviceFigures> devices;
    for (const AuditRow& row : rows) {
        if (!OfAPatient(row.Outcome))
            continue;
        DeviceFigures& d = devices[row.Device.empty() ? "unknown device" : row.Device];
        ++d.Exposures;
        d.Tomosynthesis += IsTomosynthesis(row) ? 1 : 0;
        d.Computed += row.SystemAgdMGy ? 1 : 0;
        if (row.Ratio)
            d.Ratios.push_back(*row.Ratio);
        d.Levels.resize(levels.size());
        for (std::size_t l = 0; l < levels.size(); ++l)
            d.Levels[l].Add(AboveLevel(row, levels[l]));
    }
    std::vector<std::string> heads{
        "device", "exposures", "of them tomosynthesis", "computed", "median system / unit", "25th–75th percentile"};
    for (const ReferenceLevel& level : levels)
        heads.push_back("above the " + level.Name + " level");
    std::string html = "<table>\n" + HeadRow(heads);
    for (const auto& [device, d] : devices) {
        html += "<tr>" + Cell(device) + Cell(std::to_string(d.Exposures), true) +
            Cell(std::to_string(d.Tomosynthesis), true) + Cell(std::to_string(d.Computed), true);
        if (d.Ratios.empty()) {
            html += Cell("–", true) + Cell("–", true);
        } else {
            html += Cell(Number(Percentile(d.Ratios, 0.5)), true) +
                Cell(Number(Percentile(d.Ratios, 0.25)) + " – " + Number(Percentile(d.Ratios, 0.75)), true);
        }
        for (const LevelCount& count : d.Levels) {
            html +=
                Cell(count.Compared ? Number(100 * count.Share(), "%.0f") + " % of " + std::to_string(count.Compared)
                                    : std::string("none compared"),
                     true);
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

std::string CountTable(const std::map<std::string, std::size_t>& counts, const std::string& what)
{
    std::string html = "<table>\n" + HeadRow({what, "exposures"});
    for (const auto& [name, count] : counts)
        html += "<tr>" + Cell(name) + Cell(std::to_string(count), true) + "</tr>\n";
    return html + "</table>\n";
}

std::string StatusTable(const std::vector<AuditRow>& rows)
{
    std::map<std::string, std::size_t> counts;
    for (const AuditRow& row : rows)
        ++counts[StatusKindName(row.Outcome)];
    return CountTable(counts, "status");
}

// What the audit took where the unit did not record it, and where each value came from.
std::string AssumptionTable(const std::vector<AuditRow>& rows)
{
    std::map<std::string, std::size_t> counts;
    for (const AuditRow& row : rows) {
        if (row.Outcome == RowStatus::Unreadable)
            continue;
        if (!row.GlandularOrigin.empty())
            ++counts["glandularity: " + row.GlandularOrigin];
        if (!row.GapOrigin.empty())
            ++counts["support to image plane: " + row.GapOrigin];
        if (row.FilterAssumed)
            ++counts["filter thickness: assumed (typical for the material)"];
        if (!row.KermaSource.empty())
            ++counts["incident air kerma: " + row.KermaSource];
        if (!row.UnitAgdSource.empty())
            ++counts["unit's AGD: " + row.UnitAgdSource];
    }
    return CountTable(counts, "assumption or source");
}

std::string LevelTable(const std::vector<ReferenceLevel>& levels)
{
    std::string html = "<table>\n" + HeadRow({"level", "compared with", "thickness (mm) : AGD (mGy)"});
    for (const ReferenceLevel& level : levels) {
        std::string points;
        for (const auto& [t, agd] : level.Points)
            points += (points.empty() ? "" : ", ") + Number(t, "%g") + " : " + Number(agd, "%g");
        html += "<tr>" + Cell(level.Name) +
            Cell(level.To == ReferenceLevel::Applies::Tomosynthesis ? "tomosynthesis" : "2D exposures") + Cell(points) +
            "</tr>\n";
    }
    return html + "</table>\n";
}

constexpr const char* Style = R"(<style>
body { font-family: "Liberation Sans", "Noto Sans", sans-serif; margin: 2em; color: #222; max-width: 1200px; }
h1 { font-size: 1.6em; } h2 { font-size: 1.25em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: 0.5em 0; } th, td { border: 1px solid #bbb; padding: 0.25em 0.6em; }
th { background: #eef; text-align: left; } td.n { text-align: right; font-variant-numeric: tabular-nums; }
figure { display: inline-block; margin: 0.5em 1em 0.5em 0; } img { max-width: 100%; border: 1px solid #ddd; }
figcaption { font-size: 0.9em; color: #555; } p.note { font-size: 0.9em; color: #444; max-width: 60em; }
</style>
)";

}  // namespace

std::string HtmlEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ReportHtml(const AuditResult& result, const std::vector<ReferenceLevel>& levels,
                       const ReportPictures& pictures)
{
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Dose audit</title>\n";
    html += Style;
    html += "</head>\n<body>\n<h1>Dose audit</h1>\n";
    html += "<p>" + std::to_string(result.Files) + " files, " + std::to_string(result.Rows.size()) + " exposures, " +
        std::to_string(result.DistinctExposures) + " distinct exposures: " + std::to_string(result.Computed) +
        " computed, " + std::to_string(result.FromCache) + " from the cache; " + std::to_string(result.Skipped.size()) +
        " files skipped.</p>\n";
    html += "<h2>Devices</h2>\n" + DeviceTable(result.Rows, levels);
    html +=
        "<p class=\"note\">Exposures that are not of a breast (quality-control and phantom images) are counted "
        "under the statuses only. The ratio is the system's average glandular dose over the unit's own figure for the "
        "same exposure. A level is compared with the system's AGD of each computed exposure of its kind whose "
        "compressed thickness lies within the level's table.</p>\n";
    html += "<h2>Doses by thickness</h2>\n";
    html += Picture(pictures.AgdByDevice,
                    "The system's AGD against the compressed thickness, by device, with the "
                    "reference levels (circles: 2D, triangles: tomosynthesis)");
    html += Picture(pictures.RatioByDevice,
                    "The system's AGD over the unit's against the compressed thickness, by device (circles: 2D, "
                    "triangles: tomosynthesis)");
    html += "<h2>Reference levels</h2>\n" + LevelTable(levels);
    html += "<p class=\"note\">acceptable and achievable: the European guidelines for quality assurance in breast "
            "cancer screening and diagnosis, 4th edition (2006), for the standard breasts that 20–70 mm of PMMA "
            "simulate, linear between the tabulated thicknesses and none outside them. They are set for standard "
            "breasts of the typical glandularity of their thickness; a patient's breast of the same thickness may be "
            "denser or fattier. No published level for tomosynthesis or for contrast-enhanced exposures is "
            "applied; a user's own levels are given with --reference-levels.</p>\n";
    html += "<h2>Statuses</h2>\n" + StatusTable(result.Rows);
    html += "<h2>Assumptions and sources</h2>\n" + AssumptionTable(result.Rows);
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace audit
