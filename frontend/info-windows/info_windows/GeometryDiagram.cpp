#include "info_windows/GeometryDiagram.h"

#include "info_windows/DiagramPen.h"

namespace frontend {
namespace {

constexpr double Width = 320, Height = 275;
constexpr double LabelSize = 12;

}  // namespace

void drawGeometryDiagram(toolkit::DrawingSurface& surface)
{
    DiagramPen pen(surface, Width, Height);

    // Focal spot above the chest-wall edge of the field.
    const double focusX = 70, focusY = 26;
    pen.circle(focusX, focusY, 3);
    pen.circle(focusX, focusY, 1.5);
    pen.text(focusX + 6, focusY - 10, QStringLiteral("Ｘ線焦点"), LabelSize, TextAnchor::CentreLeft);

    // Phantom on the image detector, the plate on the phantom.
    const double entranceY = 194, detectorY = 252, fieldRight = 220;
    pen.rectangle(44, 246, 232, 16);
    pen.line(44, detectorY, 276, detectorY);
    pen.rectangle(focusX, entranceY, fieldRight - focusX, 246 - entranceY, Qt::black, 2);
    pen.text((focusX + fieldRight) / 2, 220, QStringLiteral("ファントム"), LabelSize, TextAnchor::Centre);
    pen.rectangle(64, 188, 178, 6);

    // DiagramBlue: straight down on the chest-wall side, out to the field edge on the other.
    pen.line(focusX, focusY + 3, focusX, entranceY, DiagramBlue);
    pen.line(focusX, focusY + 3, fieldRight, entranceY, DiagramBlue);

    // Field on the entrance surface.
    pen.line(fieldRight, 186, fieldRight, 174);
    pen.doubleArrow(focusX, 180, fieldRight, 180);
    // Low between the two beam lines, where they are widest apart above the arrow.
    pen.text(131, 168, QStringLiteral("照射野 15 cm × 15 cm"), 11, TextAnchor::Centre);

    // Plate label with its leader.
    pen.text(150, 90, QStringLiteral("圧迫板（ポリカーボネート）"), LabelSize);
    pen.text(190, 108, QStringLiteral("1.5 mm厚"), LabelSize);
    pen.line(200, 132, 228, 187);

    // Depth axis from the entrance surface.
    pen.arrow(256, entranceY, 256, 240);
    pen.line(242, entranceY, 262, entranceY);
    pen.text(262, 222, QStringLiteral("Z"), 11, TextAnchor::CentreLeft);
    pen.text(264, entranceY, QStringLiteral("0"), 9, TextAnchor::CentreLeft);

    // Focus-to-image-detector distance.
    pen.line(24, focusY, focusX - 6, focusY);
    pen.line(24, detectorY, 44, detectorY);
    pen.doubleArrow(30, focusY, 30, detectorY);
    pen.text(34, 128, QStringLiteral("FID"), LabelSize, TextAnchor::CentreLeft);
    pen.text(34, 144, QStringLiteral("65 cm"), LabelSize, TextAnchor::CentreLeft);
}

}  // namespace frontend
