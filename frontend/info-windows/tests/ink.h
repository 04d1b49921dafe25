#pragma once
// Where a picture has ink (dark pixels), for checks of printed text.
#include <QImage>
#include <QRect>

// Bounding box of the dark pixels inside `area` (empty when there are none).
QRect inkBox(const QImage& image, const QRect& area);
bool hasInk(const QImage& image, const QRect& area);
