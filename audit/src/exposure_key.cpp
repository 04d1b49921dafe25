#include "tolvan/audit/exposure_key.hpp"

#include "tolvan/hash/fnv1a.hpp"

#include <cstdio>

namespace tolvan::audit {
namespace {

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

std::string ExposureKey::text() const
{
    // Appended piece by piece (GCC 12 warns falsely about chains of string sums).
    std::string text = target;
    const auto add = [&](const std::string& value, const std::string& unit) {
        text.append(" ").append(value).append(unit);
    };
    for (const auto& [material, mm] : filters) {
        add(material, "");
        add(number(mm), " mm");
    }
    add(number(kv), " kV");
    add(std::to_string(thicknessMm), " mm");
    add(std::to_string(glandularPercent), " %");
    add("SID " + std::to_string(sidMm), " mm");
    add("gap " + std::to_string(gapMm), " mm");
    add("shell " + std::to_string(shellMm), " mm");
    for (const auto& [pulseKv, share] : pulses)
        add("pulse " + number(pulseKv), " kV x " + number(share));
    if (projections > 1)
        add("sweep " + std::to_string(projections), " projections over " + number(sweepDeg) + " deg");
    for (std::size_t i = 0; i < projectionShares.size(); ++i)
        add(i == 0 ? "shares " + number(projectionShares[i]) : number(projectionShares[i]), "");
    if (tubeAngleDeg != 0.0)
        add("tube " + number(tubeAngleDeg), " deg");
    if (matchHvlMm > 0.0)
        add("HVL " + number(matchHvlMm), " mm Al");
    return text;
}

std::string shortHash(const std::string& text)
{
    return tolvan::hash::fnv1aHex(text).substr(0, 12);
}

}  // namespace tolvan::audit
