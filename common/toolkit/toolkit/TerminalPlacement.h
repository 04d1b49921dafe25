#pragma once
// Where a console program's terminal window opens: beside a window of the system (the
// front-end's main menu, whose results button the user presses next), not over it.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace toolkit {

struct TerminalGeometry {
    int columns = 80;
    int rows = 24;
    QPoint topLeft;  // of the terminal window on the screen
};

// A terminal of character cells `cell` (pixels) on `screen` (the available area) that
// keeps clear of `avoid` (the frame of the window to stay beside): to its right or left,
// on the side with more room, as many columns wide as that room holds (40 to 100), at the
// window's height; where neither side holds 40 columns, below or above it. Only a screen
// too small for either gives a terminal that covers part of the window.
TerminalGeometry terminalBeside(const QRect& avoid, const QRect& screen, const QSize& cell);

// The geometry as xterm's -geometry value: "COLUMNSxROWS+X+Y".
QString xtermGeometry(const TerminalGeometry& geometry);

}  // namespace toolkit
