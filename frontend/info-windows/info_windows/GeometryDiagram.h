#pragma once
// The geometry of a simulation, as a line drawing: the X-ray focal spot, the
// field of 15 cm × 15 cm on the phantom's entrance surface, the compression
// plate of polycarbonate 1.5 mm thick, the phantom with its depth axis Z,
// and the focus-to-image-detector distance of 65 cm.
namespace toolkit {
class DrawingSurface;
}

namespace frontend {

// Clears the surface and draws the diagram fitted to it (any size; the
// drawing keeps its proportions). Changes the surface's scale and font.
void drawGeometryDiagram(toolkit::DrawingSurface& surface);

}  // namespace frontend
