#pragma once
// DiagramPen: draws a line diagram on a drawing surface in the diagram's own
// coordinates (a design box of width × height units, y growing downward),
// fitted to the surface without distortion and centred on it. One unit is
// one pixel when the surface is exactly as large as the design box; text
// sizes are given in those units and scale with the drawing.
//
// The constructor clears the surface to white and changes its scale, font
// and foreground colour; it does not restore them.
#include <QColor>
#include <QString>

namespace toolkit {
class DrawingSurface;
}

namespace frontend {

// The two accent colours of the diagrams: X-ray beams and curves in blue,
// marked distances and ranges in red; everything else is black.
inline const QColor DiagramBlue(0, 0, 192);
inline const QColor DiagramRed(192, 0, 0);

enum class TextAnchor { TopLeft, TopCentre, TopRight, Centre, CentreLeft, CentreRight };

class DiagramPen {
public:
    DiagramPen(toolkit::DrawingSurface& surface, double width, double height);

    void line(double x1, double y1, double x2, double y2, const QColor& colour = Qt::black, int widthUnits = 1);
    void dashedLine(double x1, double y1, double x2, double y2, const QColor& colour = Qt::black);
    void rectangle(double left, double top, double width, double height, const QColor& colour = Qt::black,
                   int widthUnits = 1);
    // A line with an arrowhead at (x2, y2); doubleArrow has one at each end.
    void arrow(double x1, double y1, double x2, double y2, const QColor& colour = Qt::black);
    void doubleArrow(double x1, double y1, double x2, double y2, const QColor& colour = Qt::black);
    void circle(double cx, double cy, double radius, const QColor& colour = Qt::black);

    // Text in the diagram font ("メイリオ") of the given size in units, placed by its em box:
    // the anchor names the point of the box that lies at (x, y).
    void text(double x, double y, const QString& text, double size, TextAnchor anchor = TextAnchor::TopLeft,
              const QColor& colour = Qt::black);
    double textWidth(const QString& text, double size) const;

    double pixelsPerUnit() const { return scale_; }

private:
    void arrowHead(double x1, double y1, double x2, double y2, const QColor& colour);

    toolkit::DrawingSurface& surface_;
    double scale_;
};

}  // namespace frontend
