#pragma once
// The display text of one AGD table file (MoMo.data, MoRh.data, W-Rh.data, W-Al.data):
// one line per glandular fraction, an empty line between thickness groups, and on each
// line the maximum glandular dose and the AGD of each tube voltage, placed under the
// column heads of the table window's label grid.

#include <string>
#include <vector>

namespace tolvan::dose {

struct TablePoint {
    double maxGlandularDose = 0.0;      // per 1 mGy of air kerma
    double averageGlandularDose = 0.0;  // per 1 mGy of air kerma
};

// Points[thickness][glandular][voltage]: for the supplied tables 4 x 4 x 6, which gives
// the 19 lines the grid is drawn for. Up to six voltages, in the order of the grid's heads.
using TableValues = std::vector<std::vector<std::vector<TablePoint>>>;

// The pattern of every number of a table.
inline constexpr const char* tableNumberPattern = "0.000";

// The file's character column (0-based, before the 18 blanks the window adds) at which
// the number of voltage column `voltageIndex` 0 ... 5 starts; `average` picks the AGD
// column of the pair, else the maximum glandular dose.
int tableNumberColumn(int voltageIndex, bool average);

// The whole file, lines ended by CR LF.
std::string tableFileText(const TableValues& points);

// The x position (twips) in the table picture of a file column: the table font's
// half-width characters are 157.5 twips wide and the window puts 18 blanks first.
double tableColumnTwips(double fileColumn);

// The rules of the label grid that bound the twelve number columns, left to right (13).
const std::vector<double>& tableColumnRules();

}  // namespace tolvan::dose
