#include "info_windows/Form8TableGrid.h"

#include <QString>

#include "toolkit/Controls.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Fonts.h"

namespace frontend {
namespace {

// Inner width of the picture in twips, which the full-width rules span.
constexpr int FullWidth = 15840;
constexpr int Bottom = 8040;
const QColor GreyRule(160, 160, 160);

void head(toolkit::DrawingSurface& picture, int x, int y, const QString& text) {
  // The picture's border lies outside its user scale: offset by it.
  const int border = (picture.width() - picture.image().width()) / 2;
  const auto number = picture.findChildren<toolkit::Label*>().size() + 1;
  auto* label = new toolkit::Label(&picture, QStringLiteral("GridLabel%1").arg(number), text, {x, y, 0, 0});
  label->setWordWrap(false);
  label->setFont(toolkit::namedFont(QStringLiteral("メイリオ"), 12));
  label->adjustSize();
  label->move(label->pos() + QPoint(border, border));
}

void rule(toolkit::DrawingSurface& picture, int x1, int y1, int x2, int y2,
          const QColor& colour = Qt::black, int width = 1) {
  const auto number = picture.findChildren<toolkit::LineElement*>().size() + 1;
  auto* line = new toolkit::LineElement(&picture, QStringLiteral("GridLine%1").arg(number));
  line->setEnds(x1, y1, x2, y2);
  line->setColour(colour);
  line->setWidth(width);
}

void cornerHeads(toolkit::DrawingSurface& picture) {
  head(picture, 1440, 94, QStringLiteral("管電圧 kV"));
  head(picture, 360, 322, QStringLiteral("被写体"));
  head(picture, 240, 840, QStringLiteral("厚さ mm"));
  head(picture, 1560, 720, QStringLiteral("乳腺割合"));
  head(picture, 1920, 988, QStringLiteral("％"));
  rule(picture, 0, 0, 2760, 720);
}

void columnHeads(toolkit::DrawingSurface& picture) {
  const int voltageX[6] = {3720, 5760, 7920, 10080, 12375, 14400};
  const int maximumX[6] = {2880, 5040, 7200, 9360, 11520, 13680};
  const int averageX[6] = {4080, 6240, 8400, 10560, 12720, 14880};
  for (int column = 0; column < 6; ++column) {
    head(picture, voltageX[column], 120, QString::number(24 + 2 * column));
    head(picture, maximumX[column], 720, QStringLiteral("最大"));
    head(picture, maximumX[column], 960, QStringLiteral("乳腺線量"));
    // The 34 kV pair's head reads "ADG" (sic), as users know the window.
    head(picture, averageX[column], 840, column < 5 ? QStringLiteral("AGD") : QStringLiteral("ADG"));
  }
}

void rowHeads(toolkit::DrawingSurface& picture) {
  const int thicknessY[4] = {1920, 3600, 5160, 6720};
  const int glandularY[4][4] = {{1560, 1871, 2183, 2520},
                                {3170, 3480, 3794, 4080},
                                {4756, 5040, 5353, 5665},
                                {6315, 6653, 6960, 7276}};
  for (int group = 0; group < 4; ++group) {
    head(picture, 480, thicknessY[group], QString::number(20 + 10 * group));
    for (int row = 0; row < 4; ++row)
      head(picture, 1800, glandularY[group][row], QString::number(10 + 20 * row));
  }
}

void rules(toolkit::DrawingSurface& picture) {
  rule(picture, 0, 720, FullWidth, 720, Qt::black, 2);
  for (int y : {1320, 3000, 4560, 6120}) rule(picture, 0, y, FullWidth, y);
  rule(picture, 1320, 720, 1320, Bottom);
  rule(picture, 2723, 0, 2723, Bottom, Qt::black, 2);
  for (int x : {4902, 7081, 9259, 11400, 13560}) rule(picture, x, 0, x, Bottom);
  for (int x : {3840, 6000, 8160, 10320, 12480, 14640}) rule(picture, x, 720, x, Bottom, GreyRule);
}

}  // namespace

void buildTableGrid(toolkit::DrawingSurface& picture) {
  cornerHeads(picture);
  columnHeads(picture);
  rowHeads(picture);
  rules(picture);
}

}  // namespace frontend
