#pragma once
// The label grid of the precomputed AGD table picture: heads and rules at
// twips from the picture's top-left corner, lying above the printed text.
namespace toolkit {
class DrawingSurface;
}

namespace frontend {

// Places the grid's labels (children of the picture) and rule lines (line
// elements of the picture). The picture's user scale must be twips and its
// font the table font; the table's first row is printed below
// `emptyLinesAbove` empty text lines, and each glandular head stands on the
// baseline of its row.
void buildTableGrid(toolkit::DrawingSurface& picture, int emptyLinesAbove);

}  // namespace frontend
