// The time to write an audit's outputs (tables, pictures, report.html) for the rows of a
// finished audit, read back from its exposures.json: what the writing adds to an audit.
//   audit_report_bench AUDIT_FOLDER [ROUNDS]
#include "tolvan/audit/audit_command.hpp"
#include "tolvan/audit/audit_plots.hpp"
#include "tolvan/audit/report_page.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/json/json.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>

namespace {

std::optional<double> number(const tolvan::json::Json& row, const char* key)
{
    const auto value = row.find(key);
    return value != row.end() && value->is_number() ? std::optional<double>(value->get<double>()) : std::nullopt;
}

std::string text(const tolvan::json::Json& row, const char* key)
{
    const auto value = row.find(key);
    return value != row.end() && value->is_string() ? value->get<std::string>() : std::string();
}

tolvan::audit::AuditResult readBack(const std::filesystem::path& file)
{
    const tolvan::json::Json document = tolvan::json::parse(tolvan::format::ReadWholeFile(file));
    tolvan::audit::AuditResult result;
    for (const tolvan::json::Json& r : document.at("exposures")) {
        tolvan::audit::AuditRow row;
        row.fileHash = text(r, "file");
        row.examHash = text(r, "exam");
        row.eventUid = text(r, "event_uid");
        row.device = text(r, "device");
        row.laterality = text(r, "laterality");
        row.view = text(r, "view");
        row.eventType = text(r, "event_type");
        row.kv = number(r, "kv");
        row.target = text(r, "target");
        row.filters = text(r, "filters");
        row.thicknessRecordedMm = number(r, "thickness_recorded_mm");
        row.kermaUsedMGy = number(r, "kerma_used_mGy");
        row.kermaSource = text(r, "kerma_source");
        row.glandularOrigin = text(r, "glandularity_origin");
        row.gapOrigin = text(r, "gap_origin");
        row.unitAgdMGy = number(r, "unit_agd_mGy");
        row.unitAgdSource = text(r, "unit_agd_source");
        row.systemAgdMGy = number(r, "system_agd_mGy");
        row.ratio = number(r, "ratio_system_to_unit");
        row.status = text(r, "status");
        result.rows.push_back(std::move(row));
    }
    const tolvan::json::Json& counts = document.at("counts");
    result.files = counts.value("files", 0);
    result.distinctExposures = counts.value("distinct_exposures", 0);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: audit_report_bench AUDIT_FOLDER [ROUNDS]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const tolvan::audit::AuditResult result = readBack(folder / "exposures.json");
    const std::filesystem::path out = folder / "report-bench";
    std::filesystem::create_directories(out);
    const std::vector<tolvan::audit::ReferenceLevel> levels = tolvan::audit::europeanGuidelineLevels();
    using tolvan::exchange::writeWholeFile;
    const std::pair<const char*, std::function<void()>> parts[] = {
        {"exposures.csv and .json",
         [&] {
             writeWholeFile(out / "exposures.csv", tolvan::audit::exposuresCsv(result.rows, {}));
             writeWholeFile(out / "exposures.json", tolvan::audit::exposuresJson(result, {}));
         }},
        {"summary.csv", [&] { writeWholeFile(out / "summary.csv", tolvan::audit::summaryCsv(result.rows, levels)); }},
        {"the two plots", [&] { tolvan::audit::writePlots(result.rows, levels, out); }},
        {"report.html",
         [&] {
             writeWholeFile(
                 out / "report.html",
                 tolvan::audit::reportHtml(result, levels, tolvan::audit::drawReportPictures(result.rows, levels)));
         }},
    };
    double total = 0;
    for (const auto& [name, write] : parts) {
        double best = 1e300;
        for (int i = 0; i < rounds; ++i) {
            const auto start = std::chrono::steady_clock::now();
            write();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        total += best;
        std::printf("writing %s of %zu exposures: %.3f s (best of %d)\n", name, result.rows.size(), best, rounds);
    }
    std::filesystem::remove_all(out);
    std::printf("writing the outputs of %zu exposures: %.3f s\n", result.rows.size(), total);
    return 0;
}
