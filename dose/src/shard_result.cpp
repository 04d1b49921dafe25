#include "tolvan/dose/shard_result.hpp"

#include "tolvan/json/json.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/exchange/history_file.h"
#include "tolvan/format/numeric_value.hpp"
#include "tolvan/format/whole_file.hpp"

#include <cmath>
#include <system_error>

namespace tolvan::dose {
namespace {

using tolvan::json::Json;
using tolvan::json::JsonError;

constexpr const char* formatName = "tolvan-batch shard result";
constexpr double formatVersion = 1;

struct FigureField {
    const char* key;
    double frontend::EngineResult::*field;
};

constexpr FigureField figures[] = {{"simulated_air_kerma_mGy", &frontend::EngineResult::AirKerma},
                                   {"max_surface_dose", &frontend::EngineResult::ReferenceDose},
                                   {"max_glandular_dose", &frontend::EngineResult::MaxGlandularDose},
                                   {"average_glandular_dose", &frontend::EngineResult::AverageGlandularDose}};

std::size_t wholeNumber(const Json& value, std::string_view what)
{
    const double number = tolvan::json::number(value, what);
    if (!(number >= 0) || number != std::floor(number) || number > 1e15) {
        throw JsonError(std::string(what) + ": not a whole number");
    }
    return static_cast<std::size_t>(number);
}

double numberAt(const Json& object, std::string_view key)
{
    return tolvan::json::number(tolvan::json::member(object, key), key);
}

const std::string& stringAt(const Json& object, std::string_view key)
{
    return tolvan::json::string(tolvan::json::member(object, key), key);
}

ShardResult parseShardResult(std::string_view text)
{
    const Json json = tolvan::json::parse(text);
    if (stringAt(json, "format") != formatName)
        throw JsonError("not a shard result");
    if (numberAt(json, "version") != formatVersion)
        throw JsonError("a version this program does not read");
    ShardResult result;
    result.plan = stringAt(json, "plan");
    result.index = wholeNumber(tolvan::json::member(json, "shard"), "shard");
    result.shards = wholeNumber(tolvan::json::member(json, "shards"), "shards");
    result.engine = stringAt(json, "engine");
    result.histories = numberAt(json, "histories");
    for (const FigureField& figure : figures)
        result.result.*figure.field = numberAt(json, figure.key);
    const Json& rows = tolvan::json::array(tolvan::json::member(json, "depth_dose_rows"), "depth_dose_rows");
    if (rows.size() != result.result.Rows.size())
        throw JsonError("depth_dose_rows: not 50 rows");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Json& fields = tolvan::json::array(rows[r], "a row of depth_dose_rows");
        if (fields.size() != result.result.Rows[r].size())
            throw JsonError("depth_dose_rows: a row without 10 fields");
        for (std::size_t f = 0; f < fields.size(); ++f)
            result.result.Rows[r][f] = tolvan::json::number(fields[f], "depth_dose_rows");
    }
    if (json.contains("tolvan_engine_result")) {
        result.tolvanEngineResult =
            tolvan::job::parseJobResult(stringAt(json, "tolvan_engine_result"), "tolvan_engine_result");
    }
    if (json.contains("scene_result")) {
        result.sceneResult = tolvan::job::parseSceneResult(stringAt(json, "scene_result"), "scene_result");
    }
    if (json.contains("sums")) {
        for (const auto& [key, pair] : tolvan::json::object(json["sums"], "sums").items())
            result.sums[key] = RatioSums{numberAt(pair, "numerator"), numberAt(pair, "denominator")};
    }
    return result;
}

}  // namespace

ShardResult shardResultOf(const JobOutcome& outcome, double histories)
{
    ShardResult result;
    // The engine runs the count as HIST.dat carries it, to four significant digits.
    result.histories = tolvan::format::NumericValue(frontend::HistoryFileText(histories));
    result.result = outcome.result;
    result.tolvanEngineResult = outcome.tolvanEngineResult;
    result.sceneResult = outcome.scene;
    if (outcome.tolvanEngineResult || outcome.scene)
        result.engine = "tolvan-engine";
    if (outcome.scene)
        result.histories = histories;  // a scene's run takes the whole count
    return result;
}

std::string shardResultJson(const ShardResult& result)
{
    Json json;
    json["format"] = formatName;
    json["version"] = formatVersion;
    json["plan"] = result.plan;
    json["shard"] = static_cast<double>(result.index);
    json["shards"] = static_cast<double>(result.shards);
    json["engine"] = result.engine;
    json["histories"] = result.histories;
    for (const FigureField& figure : figures)
        json[figure.key] = result.result.*figure.field;
    std::vector<std::vector<double>> rows;
    for (const auto& row : result.result.Rows)
        rows.emplace_back(row.begin(), row.end());
    json["depth_dose_rows"] = rows;
    if (result.tolvanEngineResult)
        json["tolvan_engine_result"] = tolvan::job::formatJobResult(*result.tolvanEngineResult);
    if (result.sceneResult)
        json["scene_result"] = tolvan::job::formatSceneResult(*result.sceneResult);
    if (!result.sums.empty()) {
        Json sums;
        for (const auto& [key, pair] : result.sums)
            sums[key] = {{"numerator", pair.numerator}, {"denominator", pair.denominator}};
        json["sums"] = sums;
    }
    return tolvan::json::text(json) + "\n";
}

ShardResult readShardResult(const std::filesystem::path& file, std::string_view plan, std::size_t index,
                            std::size_t shards)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        throw ShardResultError(file.string() + ": missing");
    ShardResult result;
    try {
        result = parseShardResult(tolvan::format::ReadWholeFile(file));
    } catch (const JsonError& damage) {
        throw ShardResultError(file.string() + ": damaged (" + damage.what() + ")");
    } catch (const tolvan::engine::InputError& damage) {
        throw ShardResultError(file.string() + ": damaged (" + damage.what() + ")");
    } catch (const std::exception& unreadable) {
        throw ShardResultError(file.string() + ": cannot be read (" + unreadable.what() + ")");
    }
    if (result.plan != plan)
        throw ShardResultError(file.string() + ": the result of another plan");
    if (result.index != index || result.shards != shards) {
        throw ShardResultError(file.string() + ": the result of shard " + std::to_string(result.index) + " of " +
                               std::to_string(result.shards) + ", not of shard " + std::to_string(index) + " of " +
                               std::to_string(shards));
    }
    return result;
}

}  // namespace tolvan::dose
