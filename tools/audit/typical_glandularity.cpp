#include "typical_glandularity.h"

#include <array>
#include <utility>

namespace audit {

TypicalGlandularity TypicalGlandularityFor(double thicknessMm) {
    // Breast thickness (mm) and glandularity by weight (%) of the standard breasts.
    static constexpr std::array<std::pair<double, double>, 8> rows{
        {{21, 97}, {32, 67}, {45, 41}, {53, 29}, {60, 20}, {75, 9}, {90, 4}, {103, 3}}};
    if (thicknessMm <= rows.front().first) return {rows.front().second, thicknessMm < rows.front().first};
    if (thicknessMm >= rows.back().first) return {rows.back().second, thicknessMm > rows.back().first};
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (thicknessMm <= rows[i].first) {
            const auto [t0, g0] = rows[i - 1];
            const auto [t1, g1] = rows[i];
            return {g0 + (g1 - g0) * (thicknessMm - t0) / (t1 - t0), false};
        }
    }
    return {rows.back().second, false};
}

}  // namespace audit
