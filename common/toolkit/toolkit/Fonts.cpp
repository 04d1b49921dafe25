#include "toolkit/Fonts.h"

#include <QFontMetricsF>
#include <QStringList>

namespace toolkit {
namespace {

const QString Meiryo = QStringLiteral("メイリオ");
const QString MsPGothic = QStringLiteral("ＭＳ Ｐゴシック");
const QString MsGothic = QStringLiteral("ＭＳ ゴシック");
const QString HgMaruGothic = QStringLiteral("HG丸ｺﾞｼｯｸM-PRO");

bool advancesOneEm(const QString& family) {
  return family == Meiryo || family == MsPGothic || family == MsGothic || family == HgMaruGothic;
}

}  // namespace

void installFontSubstitutions() {
  QFont::insertSubstitutions(Meiryo, {QStringLiteral("Noto Sans CJK JP")});
  QFont::insertSubstitutions(MsPGothic, {QStringLiteral("Noto Sans CJK JP")});
  QFont::insertSubstitutions(MsGothic, {QStringLiteral("Noto Sans Mono CJK JP")});
  QFont::insertSubstitutions(HgMaruGothic,
                             {QStringLiteral("MotoyaLMaru"), QStringLiteral("Noto Sans CJK JP")});
  QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
}

QFont namedFont(const QString& family, double points, bool bold, bool italic) {
  QFont font(family);
  // Sized in pixels at 96 dots per inch, like the twips layouts, so that a
  // screen of another resolution does not scale text against the controls.
  font.setPixelSize(qRound(points * 96.0 / 72.0));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

double lineAdvancePixels(const QFont& font) {
  if (advancesOneEm(font.family())) {
    // 1 em: the font's pixel size (15.75 points at 96 dots per inch give 21).
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
  }
  return QFontMetricsF(font).height();
}

double baselineOffsetPixels(const QFont& font) {
  if (advancesOneEm(font.family())) {
    // The named Japanese fonts rise 0.86 em above their baseline; their
    // substitutes rise about 1.16 em, which would push every printed row
    // down against the label grids laid out for the named fonts.
    return 0.86 * lineAdvancePixels(font);
  }
  return QFontMetricsF(font).ascent();
}

}  // namespace toolkit
