#pragma once
// Colours of the window layouts: red, green, blue triples, and the classic
// 16-colour palette that some drawings name by number.
#include <QColor>

namespace toolkit {

inline QColor rgb(int red, int green, int blue)
{
    return QColor(red, green, blue);
}

// Colour number 0..15 of the 16-colour CGA palette (0 black, 2 green,
// 8 dark grey, 9 light blue, 12 light red, 15 white, ...). A number outside
// 0..15 gives black.
QColor paletteColour(int number);

}  // namespace toolkit
