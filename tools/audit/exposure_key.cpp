#include "exposure_key.h"

#include <cstdio>

namespace audit {
namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

std::string ExposureKey::Text() const {
    std::string text = Target;
    for (const auto& [material, mm] : Filters) text += " " + material + " " + Number(mm) + " mm";
    text += " " + Number(Kv) + " kV " + std::to_string(ThicknessMm) + " mm " + std::to_string(GlandularPercent) +
            " % SID " + std::to_string(SidMm) + " mm gap " + std::to_string(GapMm) + " mm shell " +
            std::to_string(ShellMm) + " mm";
    return text;
}

unsigned long long Fnv1a(const std::string& text) {
    unsigned long long hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string ShortHash(const std::string& text) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", Fnv1a(text));
    return std::string(hex, 12);
}

}  // namespace audit
