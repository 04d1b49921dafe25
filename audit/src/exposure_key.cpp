#include "tolvan/audit/exposure_key.hpp"

#include "tolvan/hash/fnv1a.hpp"

#include <cstdio>

namespace audit {
namespace {

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

std::string ExposureKey::Text() const
{
    // Appended piece by piece (GCC 12 warns falsely about chains of string sums).
    std::string text = Target;
    const auto add = [&](const std::string& value, const std::string& unit) {
        text.append(" ").append(value).append(unit);
    };
    for (const auto& [material, mm] : Filters) {
        add(material, "");
        add(Number(mm), " mm");
    }
    add(Number(Kv), " kV");
    add(std::to_string(ThicknessMm), " mm");
    add(std::to_string(GlandularPercent), " %");
    add("SID " + std::to_string(SidMm), " mm");
    add("gap " + std::to_string(GapMm), " mm");
    add("shell " + std::to_string(ShellMm), " mm");
    for (const auto& [pulseKv, share] : Pulses)
        add("pulse " + Number(pulseKv), " kV x " + Number(share));
    if (Projections > 1)
        add("sweep " + std::to_string(Projections), " projections over " + Number(SweepDeg) + " deg");
    for (std::size_t i = 0; i < ProjectionShares.size(); ++i)
        add(i == 0 ? "shares " + Number(ProjectionShares[i]) : Number(ProjectionShares[i]), "");
    if (TubeAngleDeg != 0.0)
        add("tube " + Number(TubeAngleDeg), " deg");
    if (MatchHvlMm > 0.0)
        add("HVL " + Number(MatchHvlMm), " mm Al");
    return text;
}

std::string ShortHash(const std::string& text)
{
    return tolvan::hash::fnv1aHex(text).substr(0, 12);
}

}  // namespace audit
