#include "info_windows/MeasuringPointDiagram.h"

#include "info_windows/DiagramPen.h"

namespace frontend {
namespace {

constexpr double Width = 300, Height = 310;
constexpr double LabelSize = 12;

}  // namespace

void drawMeasuringPointDiagram(toolkit::DrawingSurface& surface)
{
    DiagramPen pen(surface, Width, Height);

    const double focusX = 70, focusY = 24, tableY = 280;
    pen.circle(focusX, focusY, 3);
    pen.circle(focusX, focusY, 1.5);
    pen.text(focusX + 6, focusY - 10, QStringLiteral("焦点"), LabelSize, TextAnchor::CentreLeft);

    // DiagramBlue: straight down on the chest-wall side, spreading toward the nipple side.
    pen.line(focusX, focusY + 3, focusX, tableY, DiagramBlue);
    pen.line(focusX, focusY + 3, 262, tableY, DiagramBlue);

    // Patient table.
    pen.rectangle(40, tableY, 240, 22, Qt::black, 2);
    pen.text(160, tableY + 11, QStringLiteral("撮影台"), LabelSize, TextAnchor::Centre);
    pen.text(focusX - 4, tableY - 10, QStringLiteral("胸壁側"), 11, TextAnchor::CentreRight);

    // Compression plate, raised toward the tube.
    pen.rectangle(60, 100, 150, 6);
    pen.text(216, 103, QStringLiteral("圧迫板"), LabelSize, TextAnchor::CentreLeft);

    // Detector at the measuring point.
    const double detectorX = 100, detectorY = 244;
    pen.rectangle(detectorX - 10, detectorY - 6, 20, 12, Qt::black, 2);
    pen.text(detectorX + 14, detectorY, QStringLiteral("検出器"), LabelSize, TextAnchor::CentreLeft);

    // 60 cm from the focal spot.
    pen.line(16, focusY, focusX - 6, focusY, DiagramRed);
    pen.dashedLine(16, detectorY, detectorX - 12, detectorY, DiagramRed);
    pen.doubleArrow(22, focusY, 22, detectorY, DiagramRed);
    pen.text(26, 140, QStringLiteral("60 cm"), LabelSize, TextAnchor::CentreLeft, DiagramRed);

    // 6 cm from the chest-wall side.
    pen.line(detectorX, detectorY - 8, detectorX, detectorY - 30, DiagramRed);
    pen.doubleArrow(focusX, detectorY - 24, detectorX, detectorY - 24, DiagramRed);
    pen.text(detectorX + 4, detectorY - 24, QStringLiteral("6 cm"), LabelSize, TextAnchor::CentreLeft, DiagramRed);
}

}  // namespace frontend
