#include "tolvan/audit/calculation_scope.hpp"

#include "tolvan/spectrum/exposure_conditions.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tolvan::audit {
namespace {

bool has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

std::string materialWord(const std::string& material)
{
    std::string word = material;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    return word;
}

std::optional<Refusal> refusalOf(const ExposureKey& key, const CalculationAbilities& abilities)
{
    if (!has(abilities.targets, key.target))
        return Refusal{RowStatus::BeamNotModelled, "beam not modelled: " + materialWord(key.target) + " target"};
    std::vector<std::string> outside;
    for (const auto& [material, mm] : key.filters) {
        if (!has(abilities.filters, material) && !has(outside, materialWord(material)))
            outside.push_back(materialWord(material));
    }
    if (!outside.empty()) {
        std::string names;
        for (const auto& name : outside)
            names += (names.empty() ? "" : ", ") + name;
        return Refusal{RowStatus::BeamNotModelled, "beam not modelled: " + names + " filter"};
    }
    if (key.projections > 1 && !abilities.sweeps) {
        return Refusal{RowStatus::NotModelled,
                       "not modelled: tomosynthesis sweep of " + std::to_string(key.projections) +
                           " projections over " + number(key.sweepDeg) + " deg (the dose library has no sweep)"};
    }
    if (key.tubeAngleDeg != 0.0 && !abilities.angledTube) {
        return Refusal{RowStatus::NotModelled,
                       "not modelled: the tube at " + number(key.tubeAngleDeg) +
                           " deg to the detector (the dose library's tube is upright)"};
    }
    constexpr auto thickness = EngineLimits::thicknessMm;
    if (key.thicknessMm > thickness.highest || key.thicknessMm < thickness.lowest) {
        return Refusal{RowStatus::OutsideRange,
                       "thickness outside the engine's range (" + std::to_string(thickness.lowest) + "-" +
                           std::to_string(thickness.highest) + " mm): " + std::to_string(key.thicknessMm) + " mm"};
    }
    constexpr int interior = EngineLimits::leastMixtureMm;
    if (key.shellMm > 0 && key.thicknessMm < 2 * key.shellMm + interior) {
        return Refusal{RowStatus::OutsideRange,
                       "thickness " + std::to_string(key.thicknessMm) + " mm leaves less than " +
                           std::to_string(interior) + " mm inside two " + std::to_string(key.shellMm) + " mm shells"};
    }
    const int leastSidMm = static_cast<int>(EngineLimits::sourceImageDistanceCm.lowest * 10);
    const int mostSidMm = static_cast<int>(EngineLimits::sourceImageDistanceCm.highest * 10);
    if (key.sidMm < leastSidMm || key.sidMm > mostSidMm) {
        return Refusal{RowStatus::OutsideRange,
                       "source-to-image distance outside the engine's range (" + std::to_string(leastSidMm) + "-" +
                           std::to_string(mostSidMm) + " mm): " + std::to_string(key.sidMm) + " mm"};
    }
    if (!tolvan::spectrum::TubeVoltageAccepted(key.kv)) {
        return Refusal{RowStatus::OutsideRange,
                       "tube voltage outside " + number(tolvan::spectrum::LeastTubeVoltage) + "-" +
                           number(tolvan::spectrum::MostTubeVoltage) + " kV: " + number(key.kv) + " kV"};
    }
    return std::nullopt;
}

}  // namespace tolvan::audit
