#include "GeometryDiagram.h"

#include <algorithm>
#include <cmath>

#include "toolkit/Fonts.h"

namespace frontend {
namespace {

const QColor Ink(0, 0, 0);
const QColor Beam(200, 120, 0);
const QColor PhantomEdge(160, 60, 60);
const QColor Plate(0, 90, 170);

// The drawing's places, in diagram units (y downward). The focal spot lies above the
// chest-wall edge of the phantom: the beam's inner edge is perpendicular to it.
constexpr double FocusX = 900, FocusY = 300;
constexpr double EntranceY = 1950, ExitY = 2750, DetectorY = 2900;
constexpr double FieldRight = 2550;  // 15 cm at the entrance surface
constexpr double PlateTop = 1850;

void arrowHead(toolkit::DrawingSurface& s, double x, double y, double dx, double dy) {
  const double length = std::hypot(dx, dy);
  const double ux = dx / length, uy = dy / length;
  const double size = 110, spread = 0.45;
  s.line(x, y, x - size * (ux - spread * uy), y - size * (uy + spread * ux), Ink);
  s.line(x, y, x - size * (ux + spread * uy), y - size * (uy - spread * ux), Ink);
}

void doubleArrow(toolkit::DrawingSurface& s, double x1, double y1, double x2, double y2) {
  s.line(x1, y1, x2, y2, Ink);
  arrowHead(s, x2, y2, x2 - x1, y2 - y1);
  arrowHead(s, x1, y1, x1 - x2, y1 - y2);
}

void dottedLine(toolkit::DrawingSurface& s, double x1, double y1, double x2, double y2) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  for (double t = 0; t < length; t += 80) {
    const double a = t / length, b = std::min(t + 40, length) / length;
    s.line(x1 + (x2 - x1) * a, y1 + (y2 - y1) * a, x1 + (x2 - x1) * b, y1 + (y2 - y1) * b, Ink);
  }
}

void fitScale(toolkit::DrawingSurface& s) {
  const QSize pixels = s.image().size();
  const double unitsPerPixel = std::max(GeometryDiagramWidth / std::max(1, pixels.width()),
                                        GeometryDiagramHeight / std::max(1, pixels.height()));
  s.setScale(0, 0, pixels.width() * unitsPerPixel, pixels.height() * unitsPerPixel);
}

}  // namespace

void DrawGeometryDiagram(toolkit::DrawingSurface& s) {
  s.setFont(toolkit::namedFont(QStringLiteral("メイリオ"), 9));
  s.setForeColour(Ink);
  fitScale(s);
  s.clear();
  s.setLineWidth(1);

  // The beam from the focal spot through the field onto the detector.
  const double detectorRight = FocusX + (FieldRight - FocusX) * (DetectorY - FocusY) / (EntranceY - FocusY);
  s.line(FocusX, FocusY, FocusX, DetectorY, Beam);
  s.line(FocusX, FocusY, detectorRight, DetectorY, Beam);
  s.setLineWidth(2);
  s.rectangle(FocusX - 45, FocusY - 45, FocusX + 45, FocusY + 45, Ink);
  s.drawText(FocusX + 150, FocusY - 120, QStringLiteral("Ｘ線焦点"));

  // Compression plate, phantom and detector.
  s.rectangle(FocusX - 100, PlateTop, FieldRight + 150, EntranceY, Plate);
  s.rectangle(FocusX, EntranceY, FieldRight, ExitY, PhantomEdge);
  s.setLineWidth(3);
  s.line(FocusX - 200, DetectorY, detectorRight + 200, DetectorY, Ink);
  s.setLineWidth(1);
  s.drawText(FocusX + 300, EntranceY + 260, QStringLiteral("ファントム"));
  // The plate's label, right of the beam, in three lines to stay inside the drawing.
  const double labelX = 2350;
  s.drawText(labelX, PlateTop - 800, QStringLiteral("圧迫板"));
  s.drawText(labelX, PlateTop - 580, QStringLiteral("（ポリカーボネート）"));
  s.drawText(labelX, PlateTop - 360, QStringLiteral("1.5 mm厚"));
  s.line(labelX + 200, PlateTop - 130, FieldRight + 80, PlateTop + 20, Ink);
  s.drawText(detectorRight - 700, DetectorY + 60, QStringLiteral("画像検出器"));

  // The depth axis Z from the entrance surface down.
  const double zX = FieldRight + 420;
  s.line(zX, EntranceY, zX, ExitY + 80, Ink);
  arrowHead(s, zX, ExitY + 80, 0, 1);
  s.drawText(zX + 80, EntranceY + 250, QStringLiteral("Z"));
  dottedLine(s, FieldRight, EntranceY, zX, EntranceY);

  // FID: focal spot to detector.
  const double fidX = 300;
  doubleArrow(s, fidX, FocusY, fidX, DetectorY);
  dottedLine(s, fidX, FocusY, FocusX - 60, FocusY);
  s.drawText(fidX + 60, 1200, QStringLiteral("FID"));
  s.drawText(fidX + 60, 1420, QStringLiteral("65 cm"));

  // The field at the entrance surface.
  const double fieldY = DetectorY + 420;
  dottedLine(s, FocusX, ExitY, FocusX, fieldY);
  dottedLine(s, FieldRight, ExitY, FieldRight, fieldY);
  doubleArrow(s, FocusX, fieldY, FieldRight, fieldY);
  s.drawText(FocusX + 100, fieldY + 40, QStringLiteral("照射野 15 cm × 15 cm"));
}

}  // namespace frontend
