#pragma once
// The PDD graph of the results window: depth (1000 units per cm) against the PDD on a
// logarithmic axis, y = 1000 ln(1000 p), so 100 % lies at 6908, 10 % at 4605, 1 % at
// 2303 and 0.1 % at 0.
#include "tolvan/exchange/result_record.h"
#include "toolkit/DrawingSurface.h"

namespace frontend {

inline constexpr double PddTop = 6908;  // 1000 ln(1000): PDD = 100 %

// The graph's user scale: x from -900 to 5100, y from 7000 at the top to -500.
void SetPddGraphScale(toolkit::DrawingSurface& picture);

// The height of a PDD fraction; false when its logarithm cannot be taken.
bool PddHeight(double fraction, double* y);

// Draws the whole graph of `record`: grid, frame, the nine curves, the average line,
// the axis texts and the legend.
void DrawPddGraph(toolkit::DrawingSurface& picture, const ResultRecord& record);

}  // namespace frontend
