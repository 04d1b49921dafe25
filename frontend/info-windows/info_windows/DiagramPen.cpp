/*
 * Translates drawing calls in design units into calls on a surface whose scale the constructor has
 * set. Positions pass through unchanged, since the surface maps them, but line widths and font
 * sizes are in pixels and are multiplied by scale_ here. Methods that draw straight on the surface
 * rely on its line width being 1 and its text colour black, so whatever changes these puts them
 * back.
 */
#include "info_windows/DiagramPen.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

#include "toolkit/DrawingSurface.h"
#include "toolkit/Fonts.h"

namespace frontend {
namespace {

const QString DiagramFontFamily = QStringLiteral("メイリオ");
// Height of the ideographic em box above the baseline, in em.
constexpr double EmBoxAscent = 0.88;

QFont diagramFont(double pixelSize)
{
    QFont font(DiagramFontFamily);
    // Qt takes whole pixel sizes above zero, so a very small drawing still gets a size of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    return font;
}

}  // namespace

DiagramPen::DiagramPen(toolkit::DrawingSurface& surface, double width, double height) : surface_(surface)
{
    const double pixelWidth = surface.image().width();
    const double pixelHeight = surface.image().height();
    // The smaller ratio lets the whole design box fit; the other direction gets the spare room,
    // half on each side. A 320 x 300 box on 640 x 300 pixels gives scale 1, 640 units across and a
    // left edge of -160.
    scale_ = std::min(pixelWidth / width, pixelHeight / height);
    const double unitsWide = pixelWidth / scale_;
    const double unitsHigh = pixelHeight / scale_;
    surface.setScale(-(unitsWide - width) / 2, -(unitsHigh - height) / 2, unitsWide, unitsHigh);
    surface.setBackColour(Qt::white);
    surface.setForeColour(Qt::black);
    surface.setLineWidth(1);
    surface.clear();
}

void DiagramPen::line(double x1, double y1, double x2, double y2, const QColor& colour, int widthUnits)
{
    // Thin lines in a reduced drawing keep at least one pixel.
    surface_.setLineWidth(std::max(1, static_cast<int>(std::lround(widthUnits * scale_))));
    surface_.line(x1, y1, x2, y2, colour);
    surface_.setLineWidth(1);
}

void DiagramPen::dashedLine(double x1, double y1, double x2, double y2, const QColor& colour)
{
    const double length = std::hypot(x2 - x1, y2 - y1);
    if (length <= 0)
        return;
    const double dash = 4, gap = 3;
    // Dashes start every 7 units and the last is cut at the end point: a length of 10 gives 0 to 4
    // and 7 to 10.
    for (double start = 0; start < length; start += dash + gap) {
        const double end = std::min(length, start + dash);
        surface_.line(x1 + (x2 - x1) * start / length, y1 + (y2 - y1) * start / length, x1 + (x2 - x1) * end / length,
                      y1 + (y2 - y1) * end / length, colour);
    }
}

void DiagramPen::rectangle(double left, double top, double width, double height, const QColor& colour, int widthUnits)
{
    line(left, top, left + width, top, colour, widthUnits);
    line(left + width, top, left + width, top + height, colour, widthUnits);
    line(left + width, top + height, left, top + height, colour, widthUnits);
    line(left, top + height, left, top, colour, widthUnits);
}

void DiagramPen::arrowHead(double x1, double y1, double x2, double y2, const QColor& colour)
{
    const double length = std::hypot(x2 - x1, y2 - y1);
    // Without a length there is no direction, and the division below would fail.
    if (length <= 0)
        return;
    const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
    const double head = 6, half = 2.5;
    // Each wing goes 6 units back along the line and 2.5 to one side. For a line pointing right to
    // (10, 0) they end at (4, -2.5) and (4, 2.5).
    surface_.line(x2, y2, x2 - head * ux + half * uy, y2 - head * uy - half * ux, colour);
    surface_.line(x2, y2, x2 - head * ux - half * uy, y2 - head * uy + half * ux, colour);
}

void DiagramPen::arrow(double x1, double y1, double x2, double y2, const QColor& colour)
{
    surface_.line(x1, y1, x2, y2, colour);
    arrowHead(x1, y1, x2, y2, colour);
}

void DiagramPen::doubleArrow(double x1, double y1, double x2, double y2, const QColor& colour)
{
    arrow(x1, y1, x2, y2, colour);
    // The shaft is already there, so only a head pointing the other way is added.
    arrowHead(x2, y2, x1, y1, colour);
}

void DiagramPen::circle(double cx, double cy, double radius, const QColor& colour)
{
    // With 24 chords the outline strays from the true circle by less than 1 % of the radius.
    constexpr int Segments = 24;
    constexpr double Pi = 3.14159265358979323846;
    for (int i = 0; i < Segments; ++i) {
        const double a = 2 * Pi * i / Segments, b = 2 * Pi * (i + 1) / Segments;
        surface_.line(cx + radius * std::cos(a), cy + radius * std::sin(a), cx + radius * std::cos(b),
                      cy + radius * std::sin(b), colour);
    }
}

double DiagramPen::textWidth(const QString& text, double size) const
{
    // Measured with the rounded pixel font that text() uses, so text placed after this width
    // follows on correctly.
    return QFontMetricsF(diagramFont(size * scale_)).horizontalAdvance(text) / scale_;
}

void DiagramPen::text(double x, double y, const QString& text, double size, TextAnchor anchor, const QColor& colour)
{
    const QFont font = diagramFont(size * scale_);
    const double width = QFontMetricsF(font).horizontalAdvance(text) / scale_;
    // Text is placed by its em box, in which the kanji and kana stand (0.88 em above the
    // baseline, 0.12 em below), not by the taller line box of either the named font or its
    // substitute: a centred label is centred on its glyphs.
    const double em = font.pixelSize() / scale_;
    double left = x, emTop = y;
    switch (anchor) {
    case TextAnchor::TopLeft:
        break;
    case TextAnchor::TopCentre:
        left = x - width / 2;
        break;
    case TextAnchor::TopRight:
        left = x - width;
        break;
    case TextAnchor::Centre:
        left = x - width / 2;
        emTop = y - em / 2;
        break;
    case TextAnchor::CentreLeft:
        emTop = y - em / 2;
        break;
    case TextAnchor::CentreRight:
        left = x - width;
        emTop = y - em / 2;
        break;
    }
    // For a centred anchor at y = 50 and an em of 10, the box starts at 45 and the baseline lies
    // at 53.8.
    const double baseline = emTop + EmBoxAscent * em;
    surface_.setFont(font);
    surface_.setForeColour(colour);
    // drawText() is given a top edge, so the font's own baseline offset is taken off, converted
    // from pixels to units.
    surface_.drawText(left, baseline - toolkit::baselineOffsetPixels(font) / scale_, text);
    surface_.setForeColour(Qt::black);
}

}  // namespace frontend
