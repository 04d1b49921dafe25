#pragma once
// The phantom composition table: rules drawn on a picture, heads and values
// as labels on it (so they can be read out and found by their text).
namespace toolkit {
class DrawingSurface;
}

namespace frontend {

// Draws the table over the whole of a picture without border, sized
// 656 × 256 pixels (9840 × 3840 twips).
void buildCompositionTable(toolkit::DrawingSurface& picture);

}  // namespace frontend
