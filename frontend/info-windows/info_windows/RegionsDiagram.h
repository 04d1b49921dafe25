#pragma once
// The three scoring regions of the phantom, as a line drawing: the focal
// spot 65 cm above the patient table, the phantom divided from the chest-wall
// side toward the nipple into ① the chest-wall side region, ② the central
// region and ③ the nipple side region, in each of which the percentage depth
// dose is taken along the depth.
namespace toolkit {
class DrawingSurface;
}

namespace frontend {

// Clears the surface and draws the diagram fitted to it (any size; the
// drawing keeps its proportions). Changes the surface's scale and font.
void drawRegionsDiagram(toolkit::DrawingSurface& surface);

}  // namespace frontend
