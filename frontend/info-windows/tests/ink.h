#pragma once
// Where a picture has ink (dark pixels), for checks of printed text.
#include <QImage>
#include <QRect>
#include <utility>
#include <vector>

// Bounding box of the dark pixels inside `area` (empty when there are none).
QRect inkBox(const QImage& image, const QRect& area);
bool hasInk(const QImage& image, const QRect& area);

// The runs of rows inside `area` that hold ink, top to bottom, as [first, last] rows.
std::vector<std::pair<int, int>> inkRowRuns(const QImage& image, const QRect& area);

// The colours of ink the diagrams draw in: black text and lines, blue beams, red ranges.
enum class InkColour { Black, Blue, Red };

// Blank pixels between any ink of `text` colour inside `area` and the nearest ink of `line`
// colour anywhere (diagonal steps count as one), looked for up to `reach` pixels away:
// 0 where they touch, `reach` where there is none that near.
int clearance(const QImage& image, const QRect& area, InkColour text, InkColour line, int reach = 8);
