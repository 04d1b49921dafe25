#pragma once
// Where the air kerma is measured, as a line drawing: the focal spot, the
// patient table, the compression plate moved away from the detector toward
// the tube, and the detector 60 cm from the focal spot and 6 cm from the
// chest-wall side of the field.
namespace toolkit {
class DrawingSurface;
}

namespace frontend {

// Clears the surface and draws the diagram fitted to it (any size; the
// drawing keeps its proportions). Changes the surface's scale and font.
void drawMeasuringPointDiagram(toolkit::DrawingSurface& surface);

}  // namespace frontend
