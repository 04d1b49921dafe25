#include "tolvan/dose/job_report.hpp"

#include "tolvan/dose/job_calculation.hpp"

#include "tolvan/job/job_run.hpp"

#include "tolvan/format/number_pattern.hpp"

#include <charconv>
#include <cmath>

namespace tolvan::dose {
namespace {

using tolvan::json::Json;

using tolvan::format::FormatNumber;
using tolvan::job::DoseFigures;
using tolvan::job::JobResult;

std::string shortest(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string withError(const MeanAndError& figure, std::size_t runs)
{
    std::string text = FormatNumber(figure.mean, "0.0000");
    if (runs > 1)
        text += " +- " + FormatNumber(figure.standardError, "0.0000");
    return text;
}

// The five dose figures of one air kerma reference, by their JSON keys and text labels.
struct NamedFigure {
    const char* key;
    const char* label;
    double DoseFigures::*field;
};
constexpr NamedFigure doseNames[] = {
    {"max_surface_dose", "maximum surface dose           ", &DoseFigures::maxSurfaceDose},
    {"max_glandular_dose", "maximum glandular dose         ", &DoseFigures::maxGlandularDose},
    {"average_glandular_dose", "average glandular dose         ", &DoseFigures::averageGlandularDose},
    {"glandular_tissue_max_dose", "maximum glandular-tissue dose  ", &DoseFigures::glandularTissueMaxDose},
    {"glandular_tissue_average_dose", "average glandular-tissue dose  ", &DoseFigures::glandularTissueAverageDose},
};

MeanAndError incidentFigure(const DoseReport& report, double DoseFigures::*field)
{
    return tolvanEngineFigure(report, [field](const JobResult& r) { return r.perIncidentAirKerma.*field; });
}

MeanAndError per60cmFigure(const DoseReport& report, double DoseFigures::*field)
{
    return tolvanEngineFigure(report, [field](const JobResult& r) { return r.per60cmAirKerma.*field; });
}

void addFigure(Json& json, const std::string& key, const MeanAndError& figure, std::size_t runs)
{
    json[key] = figure.mean;
    if (runs > 1)
        json[key + "_stderr"] = figure.standardError;
}

}  // namespace

void mergeTolvanEngineShards(DoseReport& report, const std::filesystem::path& dataDirectory,
                             const tolvan::job::Job& job)
{
    if (report.sharded && report.tolvanEngineResults.size() > 1 &&
        report.tolvanEngineResults.size() == report.batches.size())
        report.mergedTolvanEngineResult = tolvan::job::mergeJobResults(dataDirectory, job, report.tolvanEngineResults);
}

MeanAndError runsMean(const DoseReport& report, const std::function<double(const JobResult&)>& of)
{
    std::vector<double> values;
    for (const JobResult& run : report.tolvanEngineResults)
        values.push_back(of(run));
    return batchMean(values);
}

MeanAndError tolvanEngineFigure(const DoseReport& report, const std::function<double(const JobResult&)>& of)
{
    MeanAndError figure = runsMean(report, of);
    if (report.mergedTolvanEngineResult)
        figure.mean = of(*report.mergedTolvanEngineResult);
    return figure;
}

std::string geometryText(const DoseOptions& options, const DoseReport& report)
{
    const auto geometry = beamGeometryOf(options);
    return "Geometry: source-to-image distance " + shortest(geometry.sourceImageDistance) + " cm, gap " +
        std::to_string(options.geometry.gapMm) + " mm, upper surface " +
        shortest(tolvan::spectrum::sourceSurfaceDistance(geometry)) + " cm from the focal spot; adipose shell " +
        std::to_string(options.geometry.shellMm) + " mm; " + std::to_string(depthDoseLayers(options, report)) +
        " layers, " + std::to_string(angleColumnsReaching(options)) + " angle columns (" +
        (report.tolvanEngineResults.empty() ? "sub_Tolvan_6" : "tolvan-engine") + ")\n";
}

Json geometryJson(const DoseOptions& options, const DoseReport& report)
{
    const auto geometry = beamGeometryOf(options);
    Json json;
    json["source_image_distance_cm"] = geometry.sourceImageDistance;
    json["gap_mm"] = static_cast<double>(options.geometry.gapMm);
    json["shell_mm"] = static_cast<double>(options.geometry.shellMm);
    json["source_surface_distance_cm"] = tolvan::spectrum::sourceSurfaceDistance(geometry);
    json["layers"] = static_cast<double>(depthDoseLayers(options, report));
    json["angle_columns"] = static_cast<double>(angleColumnsReaching(options));
    json["engine"] = report.tolvanEngineResults.empty() ? "sub_Tolvan_6" : "tolvan-engine";
    return json;
}

std::string incidentAirKermaText(const DoseReport& report)
{
    if (report.tolvanEngineResults.empty()) {
        return "Per 1 mGy of incident air kerma: not scored by sub_Tolvan_6 (--sub-tolvan-6), which gives the\n"
               "  doses per 1 mGy at 60 cm only\n";
    }
    const std::size_t runs = report.tolvanEngineResults.size();
    std::string text = "Incident air kerma (free in air on the upper surface, 6 cm from the chest wall): " +
        FormatNumber(runsMean(report, [](const JobResult& r) { return r.incidentAirKermaMGy; }).mean, "0.000E+00") +
        " mGy" + perRunText(report) + "\nPer 1 mGy of incident air kerma:\n";
    for (const NamedFigure& figure : doseNames) {
        text += std::string("  ") + figure.label + withError(incidentFigure(report, figure.field), runs) + " mGy\n";
    }
    return text;
}

void addIncidentAirKermaJson(Json& json, const DoseReport& report)
{
    if (report.tolvanEngineResults.empty()) {
        json["per_incident_air_kerma"] = nullptr;
        return;
    }
    const std::size_t runs = report.tolvanEngineResults.size();
    Json incident;
    addFigure(incident, "simulated_air_kerma_mGy",
              runsMean(report, [](const JobResult& r) { return r.incidentAirKermaMGy; }), runs);
    for (const NamedFigure& figure : doseNames)
        addFigure(incident, figure.key, incidentFigure(report, figure.field), runs);
    json["per_incident_air_kerma"] = incident;
}

std::string tolvanEngineGlandularTissueText(const DoseReport& report)
{
    const std::size_t runs = report.tolvanEngineResults.size();
    std::string text;
    text += "  (the doses above are the absorbed dose of the phantom's tissue: its mixture, and the shell's adipose "
            "tissue)\n";
    text += "Glandular-tissue dose of the dosimetry protocols, per 1 mGy of air kerma (each deposit weighted by\n"
            "mu_en of 100 % glandular tissue / mu_en of the tissue it was deposited in):\n";
    text += "  maximum glandular-tissue dose  " +
        withError(per60cmFigure(report, &DoseFigures::glandularTissueMaxDose), runs) + " mGy\n";
    text += "  average glandular-tissue dose  " +
        withError(per60cmFigure(report, &DoseFigures::glandularTissueAverageDose), runs) + " mGy\n";
    return text;
}

void addTolvanEngineGlandularTissueJson(Json& json, const DoseReport& report)
{
    const std::size_t runs = report.tolvanEngineResults.size();
    addFigure(json, "glandular_tissue_max_dose", per60cmFigure(report, &DoseFigures::glandularTissueMaxDose), runs);
    addFigure(json, "glandular_tissue_average_dose", per60cmFigure(report, &DoseFigures::glandularTissueAverageDose),
              runs);
}

void addTolvanEngineRunValues(Json& values, const DoseReport& report)
{
    const auto each = [&report](const std::function<double(const JobResult&)>& of) {
        std::vector<double> runs;
        for (const JobResult& run : report.tolvanEngineResults)
            runs.push_back(of(run));
        return runs;
    };
    values["glandular_tissue_max_dose"] =
        each([](const JobResult& r) { return r.per60cmAirKerma.glandularTissueMaxDose; });
    values["glandular_tissue_average_dose"] =
        each([](const JobResult& r) { return r.per60cmAirKerma.glandularTissueAverageDose; });
    Json incident;
    incident["simulated_air_kerma_mGy"] = each([](const JobResult& r) { return r.incidentAirKermaMGy; });
    for (const NamedFigure& figure : doseNames) {
        incident[figure.key] =
            each([field = figure.field](const JobResult& r) { return r.perIncidentAirKerma.*field; });
    }
    values["per_incident_air_kerma"] = incident;
}

int depthDoseLayers(const DoseOptions& options, const DoseReport& report)
{
    if (!report.tolvanEngineResults.empty())
        return report.tolvanEngineResults.front().layerCount;
    // sub_Tolvan_6's layers: the thickness in whole millimetres, as Phantom.dat gives it.
    const int thickness = std::stoi(options.phantom.thicknessMm);
    return thickness < frontend::DepthBinCount ? thickness : frontend::DepthBinCount;
}

double meanDepthDose(const DoseReport& report, int region, int component, int layer)
{
    if (report.mergedTolvanEngineResult) {
        const auto& cell = report.mergedTolvanEngineResult
                               ->depthDose[static_cast<std::size_t>(layer - 1)][static_cast<std::size_t>(region - 1)];
        return component == 0 ? cell[0] + cell[1] : cell[static_cast<std::size_t>(component - 1)];
    }
    std::vector<double> values;
    if (report.tolvanEngineResults.empty() || report.classicConfiguration) {
        for (const auto& result : report.batches)
            values.push_back(result.DepthDose(region, component, layer));
        return batchMean(values).mean;
    }
    for (const JobResult& run : report.tolvanEngineResults) {
        const auto& cell = run.depthDose[static_cast<std::size_t>(layer - 1)][static_cast<std::size_t>(region - 1)];
        values.push_back(component == 0 ? cell[0] + cell[1] : cell[static_cast<std::size_t>(component - 1)]);
    }
    return batchMean(values).mean;
}

}  // namespace tolvan::dose
