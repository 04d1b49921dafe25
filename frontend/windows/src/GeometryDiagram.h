#pragma once
// The geometry of a simulated exposure as a line drawing: the X-ray focal spot, the
// beam onto the field of 15 cm x 15 cm, the compression plate of polycarbonate, the
// phantom with its depth axis Z and the focal-spot-to-detector distance of 65 cm.
// The simulation settings window and the method explanation show the same drawing.
#include "toolkit/DrawingSurface.h"

namespace frontend {

// Clears the surface, gives it its own scale (GeometryDiagramWidth x GeometryDiagramHeight
// units, y downward, kept in proportion to the surface) and draws the diagram.
void DrawGeometryDiagram(toolkit::DrawingSurface& surface);

inline constexpr double GeometryDiagramWidth = 4200;
inline constexpr double GeometryDiagramHeight = 3900;

}  // namespace frontend
