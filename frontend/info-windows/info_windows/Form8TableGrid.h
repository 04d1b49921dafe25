#pragma once
// The label grid of the precomputed AGD table picture: heads and rules at
// twips from the picture's top-left corner, lying above the printed text.
namespace toolkit {
class DrawingSurface;
}

namespace frontend {

// Places the grid's labels (children of the picture) and rule lines (line
// elements of the picture). The picture's user scale must be twips.
void buildTableGrid(toolkit::DrawingSurface& picture);

}  // namespace frontend
