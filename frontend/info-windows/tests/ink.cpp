/*
 * Tests the pixels of a QImage one by one for darkness or colour. The box, yes/no and row-run
 * queries rest on the grey test of isInk, while clearance sorts pixels with colourOf. Each scan
 * first cuts the area to the image, so an area that hangs over the edge is allowed.
 */
#include "ink.h"

#include <QColor>
#include <algorithm>
#include <optional>

namespace {

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 128;
}

std::optional<InkColour> colourOf(QRgb pixel)
{
    // The hue tests must come before the grey test: pure blue has a qGray of 39, so isInk alone
    // would make it Black.
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (b > 100 && b - std::max(r, g) > 60)
        return InkColour::Blue;
    if (r > 100 && r - std::max(g, b) > 60)
        return InkColour::Red;
    if (isInk(pixel))
        return InkColour::Black;
    return std::nullopt;
}

}  // namespace

QRect inkBox(const QImage& image, const QRect& area)
{
    // Uniting a null box with a rectangle gives that rectangle, so the first dark pixel starts the
    // box.
    QRect box;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (isInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool hasInk(const QImage& image, const QRect& area)
{
    return !inkBox(image, area).isNull();
}

std::vector<std::pair<int, int>> inkRowRuns(const QImage& image, const QRect& area)
{
    std::vector<std::pair<int, int>> runs;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        if (!hasInk(image, QRect(clipped.left(), y, clipped.width(), 1)))
            continue;
        // Inked rows 3, 4 and 6 give the runs [3, 4] and [6, 6].
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

int clearance(const QImage& image, const QRect& area, InkColour text, InkColour line, int reach)
{
    int nearest = reach;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (colourOf(image.pixel(x, y)) != text)
                continue;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    // An offset of (3, 1) leaves max(3, 1) - 1 = 2 blank pixels.
                    if (image.rect().contains(p) && colourOf(image.pixel(p)) == line)
                        nearest = std::min(nearest, std::max(std::abs(dx), std::abs(dy)) - 1);
                }
        }
    return nearest;
}
