#include "toolkit/TerminalPlacement.h"

#include <algorithm>

namespace toolkit {
namespace {

constexpr int minColumns = 40;
constexpr int maxColumns = 100;
constexpr int minRows = 8;
constexpr int maxRows = 30;
constexpr int border = 4;       // xterm's inner border, 2 pixels each side
constexpr int gap = 8;          // between the two windows
constexpr int sideFrame = 8;    // a window manager's frame beside a window, at most
constexpr int titleFrame = 32;  // and above it, with the title bar

int cellsIn(int pixels, int cell, int most)
{
    return std::clamp((pixels - border) / std::max(cell, 1), 0, most);
}

int clampedTo(int start, int length, int first, int last)
{
    return std::max(first, std::min(start, last - length + 1));
}

}  // namespace

TerminalGeometry terminalBeside(const QRect& avoid, const QRect& screen, const QSize& cell)
{
    TerminalGeometry g;
    const int rightRoom = screen.right() - avoid.right() - gap - 2 * sideFrame;
    const int leftRoom = avoid.left() - screen.left() - gap - 2 * sideFrame;
    const int right = cellsIn(rightRoom, cell.width(), maxColumns);
    const int left = cellsIn(leftRoom, cell.width(), maxColumns);
    if (std::max(right, left) >= minColumns) {
        g.columns = std::max(right, left);
        g.rows = std::max(minRows, cellsIn(screen.height() - titleFrame - sideFrame, cell.height(), maxRows));
        const int width = g.columns * cell.width() + border + 2 * sideFrame;
        const int height = g.rows * cell.height() + border + titleFrame + sideFrame;
        const int x = right >= left ? avoid.right() + 1 + gap : avoid.left() - gap - width;
        g.topLeft = {x, clampedTo(avoid.top(), height, screen.top(), screen.bottom())};
        return g;
    }
    // Below the window, else above it; on a screen too small for both, at the screen's top,
    // over the window's title box rather than its buttons.
    const int belowRoom = screen.bottom() - avoid.bottom() - gap - titleFrame - sideFrame;
    const int aboveRoom = avoid.top() - screen.top() - gap - titleFrame - sideFrame;
    const int below = cellsIn(belowRoom, cell.height(), maxRows);
    const int above = cellsIn(aboveRoom, cell.height(), maxRows);
    g.columns = std::max(minColumns, cellsIn(screen.width() - 2 * sideFrame, cell.width(), maxColumns));
    const int width = g.columns * cell.width() + border + 2 * sideFrame;
    const int x = clampedTo(avoid.left(), width, screen.left(), screen.right());
    const bool toBelow = below >= minRows && below >= above;
    g.rows = std::max(minRows, toBelow ? below : above);
    const int height = g.rows * cell.height() + border + titleFrame + sideFrame;
    const int y = toBelow ? avoid.bottom() + 1 + gap : avoid.top() - gap - height;
    g.topLeft = {x, clampedTo(y, height, screen.top(), screen.bottom())};
    return g;
}

QString xtermGeometry(const TerminalGeometry& g)
{
    return QStringLiteral("%1x%2+%3+%4").arg(g.columns).arg(g.rows).arg(g.topLeft.x()).arg(g.topLeft.y());
}

}  // namespace toolkit
