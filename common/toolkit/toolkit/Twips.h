#pragma once
// Twips: the unit of every window layout, 1/1440 inch; at 96 dots per inch
// 15 twips make one pixel. Windows and controls are placed from these
// numbers directly (absolute geometry), never through layouts.
#include <QRect>
#include <QSize>

namespace toolkit {

inline constexpr int TwipsPerPixel = 15;

// Twips to whole pixels, rounded to the nearest pixel.
constexpr int pixels(int twips)
{
    return (twips + (twips >= 0 ? 7 : -7)) / TwipsPerPixel;
}

// A rectangle given as left, top, width and height in twips.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QRect toPixels() const { return QRect(pixels(left), pixels(top), pixels(width), pixels(height)); }
};

inline QSize pixelSize(int widthTwips, int heightTwips)
{
    return QSize(pixels(widthTwips), pixels(heightTwips));
}

}  // namespace toolkit
