/*
 * Looks up a colour number in a fixed table of red, green and blue values, with black for a number
 * outside it.
 */
#include "toolkit/Colours.h"

#include <array>

namespace toolkit {

QColor paletteColour(int number)
{
    static constexpr std::array<std::array<int, 3>, 16> palette{{
        {0, 0, 0},
        {0, 0, 128},
        {0, 128, 0},
        {0, 128, 128},
        {128, 0, 0},
        {128, 0, 128},
        {128, 128, 0},
        {192, 192, 192},
        {128, 128, 128},
        {0, 0, 255},
        {0, 255, 0},
        {0, 255, 255},
        {255, 0, 0},
        {255, 0, 255},
        {255, 255, 0},
        {255, 255, 255},
    }};
    // Tested before the cast below, which would turn a negative number into a huge index. Number
    // 12 passes and gives the row 255, 0, 0; 16 gives black.
    if (number < 0 || number > 15)
        return QColor(0, 0, 0);
    const auto& c = palette[static_cast<size_t>(number)];
    return QColor(c[0], c[1], c[2]);
}

}  // namespace toolkit
