/*
 * Draws a depth-dose curve on a logarithmic axis, marks the range that is averaged and sets the
 * formula below it. The drawing steps share the plot constants and the two mapping functions,
 * which turn depth and percentage into diagram units, so frame, ticks, curve and range stay
 * aligned. A DiagramPen then fits those units to the surface.
 */
#include "info_windows/AveragePddDiagram.h"

#include <cmath>

#include "info_windows/DiagramPen.h"

namespace frontend {
namespace {

constexpr double Width = 320, Height = 300;
constexpr double LabelSize = 12;

// Plot area: depth 0 … 50 mm across, PDD 100 % … 1 % down, one decade per 80 units.
constexpr double PlotLeft = 56, PlotRight = 296, PlotTop = 28, Decade = 80;
// Two decades of 80 units put the 1 % line at 28 + 160 = 188.
constexpr double PlotBottom = PlotTop + 2 * Decade;

// 240 units cover 50 mm, or 4.8 units per mm: 4 mm lies at 75.2 and 46 mm at 276.8.
double xOfDepth(double mm)
{
    return PlotLeft + (PlotRight - PlotLeft) * mm / 50;
}
// The percentage must be above zero for the logarithm. 100 maps to 28, 10 to 108 and 1 to 188.
double yOfPdd(double percent)
{
    return PlotTop + Decade * (2 - std::log10(percent));
}

// An illustrative depth-dose curve of a 50 % glandular phantom at about
// 28 kV: nearly exponential, flattening a little with depth as the beam
// hardens and scatter builds up.
double illustrativePdd(double mm)
{
    // At 50 mm the exponent is -3.75 + 0.875 = -2.875, about 5.6 %, so the curve stays above the 1
    // % floor of the plot.
    return 100 * std::exp(-0.075 * mm + 0.00035 * mm * mm);
}

void drawAxes(DiagramPen& pen)
{
    pen.rectangle(PlotLeft, PlotTop, PlotRight - PlotLeft, PlotBottom - PlotTop);
    for (int decade = 0; decade <= 2; ++decade) {
        const double percent = std::pow(10.0, decade);
        const double y = yOfPdd(percent);
        pen.line(PlotLeft - 4, y, PlotLeft, y);
        pen.text(PlotLeft - 6, y, QString::number(percent), 11, TextAnchor::CentreRight);
        // The 100 % line is the top of the frame, so minor ticks from 200 % on would fall outside
        // it.
        if (decade < 2)
            for (int minor = 2; minor <= 9; ++minor)
                pen.line(PlotLeft, yOfPdd(percent * minor), PlotLeft + 3, yOfPdd(percent * minor));
    }
    for (int mm = 0; mm <= 50; mm += 10) {
        pen.line(xOfDepth(mm), PlotBottom, xOfDepth(mm), PlotBottom + 4);
        pen.text(xOfDepth(mm), PlotBottom + 5, QString::number(mm), 11, TextAnchor::TopCentre);
    }
    pen.text(6, 6, QStringLiteral("PDD (%)"), 11);
    pen.text((PlotLeft + PlotRight) / 2, PlotBottom + 19, QStringLiteral("ファントム内の深さ (mm)"), 11,
             TextAnchor::TopCentre);
    // Clear of the frame and of the averaged range's dashed line at 46 mm.
    pen.text(xOfDepth(46) - 8, PlotTop + 7, QStringLiteral("乳腺割合 50%"), 11, TextAnchor::TopRight);
}

void drawCurve(DiagramPen& pen)
{
    // The step 0.5 is exact in binary, so the last segment starts at 49.5 and ends exactly at 50.
    for (double mm = 0; mm < 50; mm += 0.5)
        pen.line(xOfDepth(mm), yOfPdd(illustrativePdd(mm)), xOfDepth(mm + 0.5), yOfPdd(illustrativePdd(mm + 0.5)),
                 DiagramBlue, 2);
}

void drawAveragedRange(DiagramPen& pen)
{
    const double left = xOfDepth(4), right = xOfDepth(46), arrowY = PlotBottom - 22;
    pen.dashedLine(left, PlotTop, left, PlotBottom, DiagramRed);
    pen.dashedLine(right, PlotTop, right, PlotBottom, DiagramRed);
    pen.doubleArrow(left, arrowY, right, arrowY, DiagramRed);
    pen.text((left + right) / 2, arrowY - 18, QStringLiteral("この範囲の平均"), LabelSize, TextAnchor::TopCentre,
             DiagramRed);
}

// average PDD = (1/n) Σ_{i=1}^{n} PDD(i), set as a written formula.
void drawFormula(DiagramPen& pen)
{
    // Every part is placed relative to this height, while x moves right as a cursor. Only the lead
    // text is measured, because its width depends on the font found; the other steps are fixed.
    const double middle = 262;
    double x = 40;
    const QString lead = QStringLiteral("平均 PDD ＝");
    pen.text(x, middle, lead, 12, TextAnchor::CentreLeft);
    x += pen.textWidth(lead, 12) + 6;
    pen.text(x + 5, middle - 17, QStringLiteral("1"), 11, TextAnchor::TopCentre);
    pen.line(x - 2, middle, x + 12, middle);
    pen.text(x + 5, middle + 1, QStringLiteral("n"), 11, TextAnchor::TopCentre);
    x += 18;
    pen.text(x + 9, middle, QStringLiteral("Σ"), 22, TextAnchor::Centre);
    pen.text(x + 9, middle - 17, QStringLiteral("n"), 8, TextAnchor::Centre);
    pen.text(x + 9, middle + 18, QStringLiteral("i=1"), 8, TextAnchor::Centre);
    x += 22;
    pen.text(x, middle, QStringLiteral("PDD(i)"), 12, TextAnchor::CentreLeft);
}

}  // namespace

void drawAveragePddDiagram(toolkit::DrawingSurface& surface)
{
    // The pen clears the surface when it is constructed, so it must exist before anything is
    // drawn.
    DiagramPen pen(surface, Width, Height);
    drawAxes(pen);
    drawCurve(pen);
    drawAveragedRange(pen);
    drawFormula(pen);
}

}  // namespace frontend
