#pragma once
// The average percentage depth dose, as a line drawing: a depth-dose curve of
// a 50 % glandular phantom on a logarithmic axis (1, 10, 100 %) against the
// depth in the phantom (0 … 50 mm), the depths without the first and last
// 4 mm marked as the range that is averaged, and the formula of the average.
namespace toolkit {
class DrawingSurface;
}

namespace frontend {

// Clears the surface and draws the diagram fitted to it (any size; the
// drawing keeps its proportions). Changes the surface's scale and font.
void drawAveragePddDiagram(toolkit::DrawingSurface& surface);

}  // namespace frontend
