#include "info_windows/Form8TableGrid.h"

#include <QFontMetricsF>
#include <QString>

#include "toolkit/Controls.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Fonts.h"
#include "toolkit/Look.h"

namespace frontend {
namespace {

// Inner width of the picture in twips, which the full-width rules span.
constexpr int FullWidth = 15840;
constexpr int Bottom = 8040;
const QColor GreyRule(160, 160, 160);

// The picture's border lies outside its user scale: labels are offset by it.
int borderOf(const toolkit::DrawingSurface& picture)
{
    return (picture.width() - picture.image().width()) / 2;
}

toolkit::Label* head(toolkit::DrawingSurface& picture, int x, int y, const QString& text, double points = 12)
{
    const auto number = picture.findChildren<toolkit::Label*>().size() + 1;
    auto* label = new toolkit::Label(&picture, QStringLiteral("GridLabel%1").arg(number), text, {x, y, 0, 0});
    label->setWordWrap(false);
    label->setFont(toolkit::meiryo(points));
    label->adjustSize();
    label->move(label->pos() + QPoint(borderOf(picture), borderOf(picture)));
    return label;
}

// A head on the baseline of the printed text line `line` (0 = the first), whatever the
// line boxes of the two fonts' substitutes.
void headOnLine(toolkit::DrawingSurface& picture, int x, int line, const QString& text)
{
    toolkit::Label* label = head(picture, x, 0, text);
    const double baseline =
        line * toolkit::lineAdvancePixels(picture.font()) + toolkit::baselineOffsetPixels(picture.font());
    label->move(label->x(), borderOf(picture) + qRound(baseline - QFontMetricsF(label->font()).ascent()));
}

void rule(toolkit::DrawingSurface& picture, int x1, int y1, int x2, int y2, const QColor& colour = Qt::black,
          int width = 1)
{
    const auto number = picture.findChildren<toolkit::LineElement*>().size() + 1;
    auto* line = new toolkit::LineElement(&picture, QStringLiteral("GridLine%1").arg(number));
    line->setEnds(x1, y1, x2, y2);
    line->setColour(colour);
    line->setWidth(width);
}

void cornerHeads(toolkit::DrawingSurface& picture)
{
    head(picture, 1440, 94, QStringLiteral("管電圧 kV"));
    head(picture, 360, 322, QStringLiteral("被写体"));
    head(picture, 240, 840, QStringLiteral("厚さ mm"));
    head(picture, 1560, 720, QStringLiteral("乳腺割合"));
    head(picture, 1920, 988, QStringLiteral("％"));
    rule(picture, 0, 0, 2760, 720);
}

void columnHeads(toolkit::DrawingSurface& picture)
{
    const int voltageX[6] = {3720, 5760, 7920, 10080, 12375, 14400};
    const int maximumX[6] = {2880, 5040, 7200, 9360, 11520, 13680};
    const int averageX[6] = {4080, 6240, 8400, 10560, 12720, 14880};
    for (int column = 0; column < 6; ++column) {
        head(picture, voltageX[column], 120, QString::number(24 + 2 * column));
        // 11.25 points: at 12, "乳腺線量" would fill its column up to the grey rule.
        head(picture, maximumX[column], 720, QStringLiteral("最大"), 11.25);
        head(picture, maximumX[column], 960, QStringLiteral("乳腺線量"), 11.25);
        // The 34 kV pair's head reads "ADG" (sic), as users know the window.
        head(picture, averageX[column], 840, column < 5 ? QStringLiteral("AGD") : QStringLiteral("ADG"));
    }
}

void rowHeads(toolkit::DrawingSurface& picture, int emptyLinesAbove)
{
    const int thicknessY[4] = {1920, 3600, 5160, 6720};
    for (int group = 0; group < 4; ++group) {
        head(picture, 480, thicknessY[group], QString::number(20 + 10 * group));
        // Four rows a group and an empty line between the groups.
        for (int row = 0; row < 4; ++row)
            headOnLine(picture, 1800, emptyLinesAbove + 5 * group + row, QString::number(10 + 20 * row));
    }
}

void rules(toolkit::DrawingSurface& picture)
{
    rule(picture, 0, 720, FullWidth, 720, Qt::black, 2);
    for (int y : {1320, 3000, 4560, 6120})
        rule(picture, 0, y, FullWidth, y);
    rule(picture, 1320, 720, 1320, Bottom);
    rule(picture, 2723, 0, 2723, Bottom, Qt::black, 2);
    for (int x : {4902, 7081, 9259, 11400, 13560})
        rule(picture, x, 0, x, Bottom);
    for (int x : {3840, 6000, 8160, 10320, 12480, 14640})
        rule(picture, x, 720, x, Bottom, GreyRule);
    // The table's right-hand edge on the picture's last pixel column: the sunken border's
    // light side does not show on the white ground.
    const int rightEdge = (picture.image().width() - 1) * toolkit::TwipsPerPixel;
    rule(picture, rightEdge, 0, rightEdge, Bottom);
}

}  // namespace

void buildTableGrid(toolkit::DrawingSurface& picture, int emptyLinesAbove)
{
    cornerHeads(picture);
    columnHeads(picture);
    rowHeads(picture, emptyLinesAbove);
    rules(picture);
}

}  // namespace frontend
