#include "tolvan/dose/table_layout.hpp"

#include "tolvan/format/number_pattern.hpp"

#include <cmath>
#include <string>

namespace tolvan::dose {
namespace {

// "ＭＳ ゴシック" at 15.75 points is 315 twips to the em, half-width characters half of it.
constexpr double characterTwips = 157.5;
constexpr int windowLeadingBlanks = 18;
constexpr int numberWidth = 5;  // "0.000"

}  // namespace

const std::vector<double>& tableColumnRules()
{
    // The vertical rules of the grid from the first number column to the right edge:
    // thick and thin rules between the voltages, grey ones between a pair's two columns.
    static const std::vector<double> rules = {2723,  3840,  4902,  6000,  7081,  8160, 9259,
                                              10320, 11400, 12480, 13560, 14640, 15840};
    return rules;
}

double tableColumnTwips(double fileColumn)
{
    return (windowLeadingBlanks + fileColumn) * characterTwips;
}

int tableNumberColumn(int voltageIndex, bool average)
{
    // Centred between the column's two rules, on the nearest character boundary.
    const std::vector<double>& rules = tableColumnRules();
    const int column = 2 * voltageIndex + (average ? 1 : 0);
    const double centre = 0.5 * (rules[column] + rules[column + 1]);
    return static_cast<int>(std::lround(centre / characterTwips - windowLeadingBlanks - 0.5 * numberWidth));
}

std::string tableFileText(const TableValues& points)
{
    std::string text;
    for (std::size_t t = 0; t < points.size(); ++t) {
        if (t > 0)
            text += "\r\n";
        for (const std::vector<TablePoint>& line : points[t]) {
            std::string row;
            for (std::size_t v = 0; v < line.size(); ++v) {
                for (const bool average : {false, true}) {
                    const std::size_t start = static_cast<std::size_t>(tableNumberColumn(static_cast<int>(v), average));
                    if (row.size() < start)
                        row.append(start - row.size(), ' ');
                    else if (!row.empty())
                        row += ' ';  // a number longer than its field still stays apart
                    row += tolvan::format::FormatNumber(
                        average ? line[v].averageGlandularDose : line[v].maxGlandularDose, tableNumberPattern);
                }
            }
            text += row + "\r\n";
        }
    }
    return text;
}

}  // namespace tolvan::dose
