#include "tolvan/audit/report_page.hpp"

#include "tolvan/audit/audit_tables.hpp"

#include <QtCore/QByteArray>

#include <cmath>
#include <cstdio>
#include <map>

namespace tolvan::audit {
namespace {

std::string number(double value, const char* format = "%.3g")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string cell(const std::string& text, bool number = false)
{
    return std::string(number ? "<td class=\"n\">" : "<td>") + htmlEscaped(text) + "</td>";
}

std::string headRow(const std::vector<std::string>& names)
{
    std::string row = "<tr>";
    for (const std::string& name : names)
        row += "<th>" + htmlEscaped(name) + "</th>";
    return row + "</tr>\n";
}

std::string picture(const std::string& png, const std::string& description)
{
    const QByteArray base64 = QByteArray::fromStdString(png).toBase64();
    return "<figure><img src=\"data:image/png;base64," + base64.toStdString() + "\" alt=\"" + htmlEscaped(description) +
        "\"><figcaption>" + htmlEscaped(description) + "</figcaption></figure>\n";
}

struct DeviceFigures {
    std::size_t exposures = 0, computed = 0, tomosynthesis = 0;
    std::vector<double> ratios;
    std::vector<LevelCount> levels;
};

std::string deviceTable(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels)
{
    std::map<std::string, DeviceFigures> devices;
    for (const AuditRow& row : rows) {
        if (!ofAPatient(row.outcome))
            continue;
        DeviceFigures& d = devices[row.device.empty() ? "unknown device" : row.device];
        ++d.exposures;
        d.tomosynthesis += isTomosynthesis(row) ? 1 : 0;
        d.computed += row.systemAgdMGy ? 1 : 0;
        if (row.ratio)
            d.ratios.push_back(*row.ratio);
        d.levels.resize(levels.size());
        for (std::size_t l = 0; l < levels.size(); ++l)
            d.levels[l].add(aboveLevel(row, levels[l]));
    }
    std::vector<std::string> heads{
        "device", "exposures", "of them tomosynthesis", "computed", "median system / unit", "25th–75th percentile"};
    for (const ReferenceLevel& level : levels)
        heads.push_back("above the " + level.name + " level");
    std::string html = "<table>\n" + headRow(heads);
    for (const auto& [device, d] : devices) {
        html += "<tr>" + cell(device) + cell(std::to_string(d.exposures), true) +
            cell(std::to_string(d.tomosynthesis), true) + cell(std::to_string(d.computed), true);
        if (d.ratios.empty()) {
            html += cell("–", true) + cell("–", true);
        } else {
            html += cell(number(percentile(d.ratios, 0.5)), true) +
                cell(number(percentile(d.ratios, 0.25)) + " – " + number(percentile(d.ratios, 0.75)), true);
        }
        for (const LevelCount& count : d.levels) {
            html +=
                cell(count.compared ? number(100 * count.share(), "%.0f") + " % of " + std::to_string(count.compared)
                                    : std::string("none compared"),
                     true);
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

std::string countTable(const std::map<std::string, std::size_t>& counts, const std::string& what)
{
    std::string html = "<table>\n" + headRow({what, "exposures"});
    for (const auto& [name, count] : counts)
        html += "<tr>" + cell(name) + cell(std::to_string(count), true) + "</tr>\n";
    return html + "</table>\n";
}

std::string statusTable(const std::vector<AuditRow>& rows)
{
    std::map<std::string, std::size_t> counts;
    for (const AuditRow& row : rows)
        ++counts[statusKindName(row.outcome)];
    return countTable(counts, "status");
}

// What the audit took where the unit did not record it, and where each value came from.
std::string assumptionTable(const std::vector<AuditRow>& rows)
{
    std::map<std::string, std::size_t> counts;
    for (const AuditRow& row : rows) {
        if (row.outcome == RowStatus::Unreadable)
            continue;
        if (!row.glandularOrigin.empty())
            ++counts["glandularity: " + row.glandularOrigin];
        if (!row.gapOrigin.empty())
            ++counts["support to image plane: " + row.gapOrigin];
        if (row.filterAssumed)
            ++counts["filter thickness: assumed (typical for the material)"];
        if (!row.kermaSource.empty())
            ++counts["incident air kerma: " + row.kermaSource];
        if (!row.unitAgdSource.empty())
            ++counts["unit's AGD: " + row.unitAgdSource];
    }
    return countTable(counts, "assumption or source");
}

std::string levelTable(const std::vector<ReferenceLevel>& levels)
{
    std::string html = "<table>\n" + headRow({"level", "compared with", "thickness (mm) : AGD (mGy)"});
    for (const ReferenceLevel& level : levels) {
        std::string points;
        for (const auto& [t, agd] : level.points)
            points += (points.empty() ? "" : ", ") + number(t, "%g") + " : " + number(agd, "%g");
        html += "<tr>" + cell(level.name) +
            cell(level.to == ReferenceLevel::Applies::Tomosynthesis ? "tomosynthesis" : "2D exposures") + cell(points) +
            "</tr>\n";
    }
    return html + "</table>\n";
}

constexpr const char* style = R"(<style>
body { font-family: "Liberation Sans", "Noto Sans", sans-serif; margin: 2em; color: #222; max-width: 1200px; }
h1 { font-size: 1.6em; } h2 { font-size: 1.25em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: 0.5em 0; } th, td { border: 1px solid #bbb; padding: 0.25em 0.6em; }
th { background: #eef; text-align: left; } td.n { text-align: right; font-variant-numeric: tabular-nums; }
figure { display: inline-block; margin: 0.5em 1em 0.5em 0; } img { max-width: 100%; border: 1px solid #ddd; }
figcaption { font-size: 0.9em; color: #555; } p.note { font-size: 0.9em; color: #444; max-width: 60em; }
</style>
)";

}  // namespace

std::string htmlEscaped(const std::string& text)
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

std::string reportHtml(const AuditResult& result, const std::vector<ReferenceLevel>& levels,
                       const ReportPictures& pictures)
{
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Dose audit</title>\n";
    html += style;
    html += "</head>\n<body>\n<h1>Dose audit</h1>\n";
    html += "<p>" + std::to_string(result.files) + " files, " + std::to_string(result.rows.size()) + " exposures, " +
        std::to_string(result.distinctExposures) + " distinct exposures: " + std::to_string(result.computed) +
        " computed, " + std::to_string(result.fromCache) + " from the cache; " + std::to_string(result.skipped.size()) +
        " files skipped.</p>\n";
    html += "<h2>Devices</h2>\n" + deviceTable(result.rows, levels);
    html +=
        "<p class=\"note\">Exposures that are not of a breast (quality-control and phantom images) are counted "
        "under the statuses only. The ratio is the system's average glandular dose over the unit's own figure for the "
        "same exposure. A level is compared with the system's AGD of each computed exposure of its kind whose "
        "compressed thickness lies within the level's table.</p>\n";
    html += "<h2>Doses by thickness</h2>\n";
    html += picture(pictures.agdByDevice,
                    "The system's AGD against the compressed thickness, by device, with the "
                    "reference levels (circles: 2D, triangles: tomosynthesis)");
    html += picture(pictures.ratioByDevice,
                    "The system's AGD over the unit's against the compressed thickness, by device (circles: 2D, "
                    "triangles: tomosynthesis)");
    html += "<h2>Reference levels</h2>\n" + levelTable(levels);
    html += "<p class=\"note\">acceptable and achievable: the European guidelines for quality assurance in breast "
            "cancer screening and diagnosis, 4th edition (2006), for the standard breasts that 20–70 mm of PMMA "
            "simulate, linear between the tabulated thicknesses and none outside them. They are set for standard "
            "breasts of the typical glandularity of their thickness; a patient's breast of the same thickness may be "
            "denser or fattier. No published level for tomosynthesis or for contrast-enhanced exposures is "
            "applied; a user's own levels are given with --reference-levels.</p>\n";
    html += "<h2>Statuses</h2>\n" + statusTable(result.rows);
    html += "<h2>Assumptions and sources</h2>\n" + assumptionTable(result.rows);
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace tolvan::audit
