#include "info_windows/RegionsDiagram.h"

#include "info_windows/DiagramPen.h"

namespace frontend {
namespace {

constexpr double Width = 320, Height = 290;
constexpr double LabelSize = 12;

}  // namespace

void drawRegionsDiagram(toolkit::DrawingSurface& surface)
{
    DiagramPen pen(surface, Width, Height);

    const double focusX = 60, focusY = 24;
    const double phantomTop = 150, tableY = 200, tableHeight = 22, phantomRight = 270;
    pen.circle(focusX, focusY, 3);
    pen.circle(focusX, focusY, 1.5);
    pen.text(focusX + 6, focusY - 10, QStringLiteral("焦点"), LabelSize, TextAnchor::CentreLeft);

    pen.line(focusX, focusY + 3, focusX, phantomTop, DiagramBlue);
    pen.line(focusX, focusY + 3, phantomRight, phantomTop, DiagramBlue);

    // Phantom in three regions of equal length on the patient table.
    const double regionWidth = (phantomRight - focusX) / 3;
    pen.rectangle(focusX, phantomTop, phantomRight - focusX, tableY - phantomTop, Qt::black, 2);
    const QString numbers[3] = {QStringLiteral("①"), QStringLiteral("②"), QStringLiteral("③")};
    for (int region = 0; region < 3; ++region) {
        const double left = focusX + region * regionWidth;
        if (region > 0)
            pen.dashedLine(left, phantomTop, left, tableY);
        const double middle = left + regionWidth / 2;
        pen.text(middle - 10, phantomTop + 12, numbers[region], 11, TextAnchor::Centre);
        pen.arrow(middle + 10, phantomTop + 5, middle + 10, tableY - 5, DiagramRed);
    }
    // The table is tall enough for its label to keep clear of the phantom's thick lower edge.
    pen.rectangle(36, tableY, 258, tableHeight);
    pen.text(165, tableY + tableHeight / 2 + 0.5, QStringLiteral("撮影台"), LabelSize, TextAnchor::Centre);

    // Focus to table.
    pen.line(14, focusY, focusX - 6, focusY);
    pen.line(14, tableY + tableHeight, 36, tableY + tableHeight);
    pen.doubleArrow(20, focusY, 20, tableY + tableHeight);
    pen.text(24, 100, QStringLiteral("65 cm"), LabelSize, TextAnchor::CentreLeft);

    // Names of the regions and of what is taken in them.
    pen.text(20, 232, QStringLiteral("① 胸壁側領域"), LabelSize);
    pen.text(120, 232, QStringLiteral("② 中央部領域"), LabelSize);
    pen.text(220, 232, QStringLiteral("③ 乳頭側領域"), LabelSize);
    pen.arrow(40, 264, 40, 280, DiagramRed);
    pen.text(48, 264, QStringLiteral("各領域の深さ方向の深部線量百分率 (PDD)"), LabelSize, TextAnchor::TopLeft,
             DiagramRed);
}

}  // namespace frontend
