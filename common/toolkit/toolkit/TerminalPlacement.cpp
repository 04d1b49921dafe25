#include "toolkit/TerminalPlacement.h"

#include <algorithm>

namespace toolkit {
namespace {

constexpr int MinColumns = 40;
constexpr int MaxColumns = 100;
constexpr int MinRows = 8;
constexpr int MaxRows = 30;
constexpr int Border = 4;   // xterm's inner border, 2 pixels each side
constexpr int Gap = 8;      // between the two windows
constexpr int SideFrame = 8;    // a window manager's frame beside a window, at most
constexpr int TitleFrame = 32;  // and above it, with the title bar

int cellsIn(int pixels, int cell, int most) { return std::clamp((pixels - Border) / std::max(cell, 1), 0, most); }

int clampedTo(int start, int length, int first, int last) {
  return std::max(first, std::min(start, last - length + 1));
}

}  // namespace

TerminalGeometry terminalBeside(const QRect& avoid, const QRect& screen, const QSize& cell) {
  TerminalGeometry g;
  const int rightRoom = screen.right() - avoid.right() - Gap - 2 * SideFrame;
  const int leftRoom = avoid.left() - screen.left() - Gap - 2 * SideFrame;
  const int right = cellsIn(rightRoom, cell.width(), MaxColumns);
  const int left = cellsIn(leftRoom, cell.width(), MaxColumns);
  if (std::max(right, left) >= MinColumns) {
    g.columns = std::max(right, left);
    g.rows = std::max(MinRows, cellsIn(screen.height() - TitleFrame - SideFrame, cell.height(), MaxRows));
    const int width = g.columns * cell.width() + Border + 2 * SideFrame;
    const int height = g.rows * cell.height() + Border + TitleFrame + SideFrame;
    const int x = right >= left ? avoid.right() + 1 + Gap : avoid.left() - Gap - width;
    g.topLeft = {x, clampedTo(avoid.top(), height, screen.top(), screen.bottom())};
    return g;
  }
  // Below the window, else above it; on a screen too small for both, at the screen's top,
  // over the window's title box rather than its buttons.
  const int belowRoom = screen.bottom() - avoid.bottom() - Gap - TitleFrame - SideFrame;
  const int aboveRoom = avoid.top() - screen.top() - Gap - TitleFrame - SideFrame;
  const int below = cellsIn(belowRoom, cell.height(), MaxRows);
  const int above = cellsIn(aboveRoom, cell.height(), MaxRows);
  g.columns = std::max(MinColumns, cellsIn(screen.width() - 2 * SideFrame, cell.width(), MaxColumns));
  const int width = g.columns * cell.width() + Border + 2 * SideFrame;
  const int x = clampedTo(avoid.left(), width, screen.left(), screen.right());
  const bool toBelow = below >= MinRows && below >= above;
  g.rows = std::max(MinRows, toBelow ? below : above);
  const int height = g.rows * cell.height() + Border + TitleFrame + SideFrame;
  const int y = toBelow ? avoid.bottom() + 1 + Gap : avoid.top() - Gap - height;
  g.topLeft = {x, clampedTo(y, height, screen.top(), screen.bottom())};
  return g;
}

QString xtermGeometry(const TerminalGeometry& g) {
  return QStringLiteral("%1x%2+%3+%4").arg(g.columns).arg(g.rows).arg(g.topLeft.x()).arg(g.topLeft.y());
}

}  // namespace toolkit
