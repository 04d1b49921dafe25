#include "tolvan/dose/shard_check.hpp"

#include "tolvan/dose/job_calculation.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/exchange/free_format_numbers.h"
#include "tolvan/exchange/history_file.h"
#include "tolvan/format/numeric_value.hpp"
#include "tolvan/job/job_run.hpp"
#include "tolvan/json/json.hpp"

#include <cmath>
#include <map>

namespace tolvan::dose {
namespace {

using tolvan::json::numberText;

bool inRange(double value, double lowest, double highest)
{
    return std::isfinite(value) && value >= lowest && value <= highest;
}

std::string disagrees(const std::string& what, double stated, double derived, const char* source = "its own sums give")
{
    return "its " + what + " " + numberText(stated) + " is not the " + numberText(derived) + " " + source +
        ": it was changed after the run";
}

// The figures a run of tolvan-engine hands over: in the classic configuration as
// sub_Tolvan_6's F2B.dat holds them, read as the front-end reads that file.
frontend::EngineResult handedOver(const tolvan::job::JobResult& result, bool classic)
{
    if (!classic)
        return classicFiguresOf(result);
    const std::vector<double> n =
        frontend::ParseFreeFormatNumbers(classicResultFileText(result), 4 + frontend::DepthBinCount * 10, "F2B.dat");
    frontend::EngineResult figures;
    figures.AirKerma = n[0];
    figures.ReferenceDose = n[1];
    figures.MaxGlandularDose = n[2];
    figures.AverageGlandularDose = n[3];
    for (std::size_t row = 0; row < figures.Rows.size(); ++row)
        for (std::size_t field = 0; field < 10; ++field)
            figures.Rows[row][field] = n[4 + row * 10 + field];
    return figures;
}

std::string doseFault(const tolvan::job::DoseFigures& stated, const tolvan::job::DoseFigures& sums,
                      const std::string& reference)
{
    const struct {
        const char* name;
        double tolvan::job::DoseFigures::*field;
    } doses[] = {{"max_surface_dose", &tolvan::job::DoseFigures::maxSurfaceDose},
                 {"max_glandular_dose", &tolvan::job::DoseFigures::maxGlandularDose},
                 {"average_glandular_dose", &tolvan::job::DoseFigures::averageGlandularDose},
                 {"glandular_tissue_max_dose", &tolvan::job::DoseFigures::glandularTissueMaxDose},
                 {"glandular_tissue_average_dose", &tolvan::job::DoseFigures::glandularTissueAverageDose}};
    for (const auto& dose : doses) {
        if (stated.*dose.field != sums.*dose.field)
            return disagrees(std::string(dose.name) + " " + reference, stated.*dose.field, sums.*dose.field);
    }
    return "";
}

// The tolvan-engine result against the doses its own sums give.
std::string sumsFault(const tolvan::job::JobResult& stated, const tolvan::job::JobResult& sums)
{
    if (const std::string fault = doseFault(stated.per60cmAirKerma, sums.per60cmAirKerma, "per 1 mGy at 60 cm");
        !fault.empty())
        return fault;
    if (const std::string fault =
            doseFault(stated.perIncidentAirKerma, sums.perIncidentAirKerma, "per 1 mGy of incident air kerma");
        !fault.empty())
        return fault;
    if (stated.airKerma60cmMGy != sums.airKerma60cmMGy)
        return disagrees("air kerma at 60 cm", stated.airKerma60cmMGy, sums.airKerma60cmMGy);
    if (stated.incidentAirKermaMGy != sums.incidentAirKermaMGy)
        return disagrees("incident air kerma", stated.incidentAirKermaMGy, sums.incidentAirKermaMGy);
    if (stated.kermaScale != sums.kermaScale)
        return disagrees("kerma scale", stated.kermaScale, sums.kermaScale);
    for (std::size_t k = 0; k < stated.depthDose.size() && k < sums.depthDose.size(); ++k)
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 2; ++c)
                if (stated.depthDose[k][r][c] != sums.depthDose[k][r][c])
                    return disagrees("depth dose of layer " + std::to_string(k + 1), stated.depthDose[k][r][c],
                                     sums.depthDose[k][r][c]);
    return "";
}

}  // namespace

std::string shardResultFault(const ShardResult& result, const JobInputs& planned, double historiesPerShard,
                             const std::filesystem::path& dataDirectory)
{
    const std::string engine = planned.tolvanEngineJob ? "tolvan-engine" : "sub_Tolvan_6";
    if (result.engine != engine)
        return "a result of " + result.engine + ", but the plan runs " + engine;
    // As shardResultOf records the count: as HIST.dat carries it.
    const double histories = tolvan::format::NumericValue(frontend::HistoryFileText(historiesPerShard));
    if (result.histories != histories) {
        return "a run of " + numberText(result.histories) + " histories, but the plan's shards run " +
            numberText(histories);
    }
    const frontend::EngineResult& figures = result.result;
    if (!(std::isfinite(figures.AirKerma) && figures.AirKerma > 0 && figures.AirKerma <= mostFigure))
        return "its simulated_air_kerma_mGy " + numberText(figures.AirKerma) + " is not above 0 and finite";
    const struct {
        const char* name;
        double value;
    } doses[] = {{"max_surface_dose", figures.ReferenceDose},
                 {"max_glandular_dose", figures.MaxGlandularDose},
                 {"average_glandular_dose", figures.AverageGlandularDose}};
    for (const auto& dose : doses) {
        if (!inRange(dose.value, 0, mostFigure))
            return std::string("its ") + dose.name + " " + numberText(dose.value) + " lies outside 0 to 1000";
    }
    for (std::size_t row = 0; row < figures.Rows.size(); ++row)
        for (double field : figures.Rows[row])
            if (!inRange(field, 0, mostFigure))
                return "row " + std::to_string(row + 1) + " of its depth_dose_rows holds " + numberText(field) +
                    ", outside 0 to 1000";
    for (const auto& [key, sums] : result.sums) {
        if (!inRange(sums.numerator, 0, HUGE_VAL) || !(std::isfinite(sums.denominator) && sums.denominator > 0))
            return "its sums of " + key + " are not a finite numerator and a positive denominator";
    }
    if (!planned.tolvanEngineJob)
        return "";
    if (!result.tolvanEngineResult)
        return "no tolvan_engine_result, which a run of tolvan-engine writes";
    const tolvan::job::JobResult& stated = *result.tolvanEngineResult;
    if (stated.histories != planned.tolvanEngineJob->histories) {
        return "its tolvan_engine_result ran " + numberText(stated.histories) + " histories, the plan's job " +
            numberText(planned.tolvanEngineJob->histories);
    }
    tolvan::job::JobResult fromSums;
    try {
        fromSums = tolvan::job::mergeJobResults(dataDirectory, *planned.tolvanEngineJob, {stated});
    } catch (const std::exception& error) {
        return std::string("its sums give no doses (") + error.what() + ")";
    }
    if (const std::string fault = sumsFault(stated, fromSums); !fault.empty())
        return "tolvan_engine_result: " + fault;
    const frontend::EngineResult handed = handedOver(stated, planned.classicConfiguration);
    const struct {
        const char* name;
        double stated, fromResult;
    } figureChecks[] = {{"simulated_air_kerma_mGy", figures.AirKerma, handed.AirKerma},
                        {"max_surface_dose", figures.ReferenceDose, handed.ReferenceDose},
                        {"max_glandular_dose", figures.MaxGlandularDose, handed.MaxGlandularDose},
                        {"average_glandular_dose", figures.AverageGlandularDose, handed.AverageGlandularDose}};
    for (const auto& figure : figureChecks) {
        if (figure.stated != figure.fromResult)
            return disagrees(figure.name, figure.stated, figure.fromResult, "its tolvan_engine_result gives");
    }
    for (std::size_t row = 0; row < figures.Rows.size(); ++row)
        for (std::size_t field = 0; field < 10; ++field)
            if (figures.Rows[row][field] != handed.Rows[row][field])
                return disagrees("depth_dose_rows row " + std::to_string(row + 1), figures.Rows[row][field],
                                 handed.Rows[row][field], "its tolvan_engine_result gives");
    return "";
}

std::vector<std::pair<std::size_t, std::size_t>> copiedResults(const std::vector<ShardResult>& results)
{
    // Two independent runs never agree in every figure; the content without its index
    // and plan tells a copy.
    std::map<std::string, std::size_t> firstWith;
    std::vector<std::pair<std::size_t, std::size_t>> copies;
    std::vector<bool> listed(results.size(), false);
    for (std::size_t i = 0; i < results.size(); ++i) {
        ShardResult content = results[i];
        content.index = 0;
        const auto [at, fresh] = firstWith.emplace(shardResultJson(content), i);
        if (fresh)
            continue;
        if (!listed[at->second]) {
            copies.emplace_back(at->second, i);
            listed[at->second] = true;
        }
        copies.emplace_back(i, at->second);
        listed[i] = true;
    }
    return copies;
}

}  // namespace tolvan::dose
