#include "toolkit/Fonts.h"

#include <QFontMetricsF>
#include <QStringList>

namespace toolkit {
namespace {

const QString Meiryo = QStringLiteral("メイリオ");
const QString MsPGothic = QStringLiteral("ＭＳ Ｐゴシック");
const QString MsGothic = QStringLiteral("ＭＳ ゴシック");
const QString HgMaruGothic = QStringLiteral("HG丸ｺﾞｼｯｸM-PRO");

// The vertical metrics of a named Japanese font, in em: the distance from one text line to
// the next and from a line's top to its baseline.
struct LineMetrics {
    double advance;
    double ascent;
};

// The MS fonts and the rounded Gothic have a 1 em line, their glyphs rising 0.86 em above
// the baseline. Meiryo has a tall line of its own: 2171 units above the baseline and 901
// below, of 2048 to the em.
const LineMetrics* namedMetrics(const QString& family)
{
    static const LineMetrics OneEm{1.0, 0.86};
    static const LineMetrics MeiryoLine{(2171.0 + 901.0) / 2048.0, 2171.0 / 2048.0};
    if (family == Meiryo)
        return &MeiryoLine;
    if (family == MsPGothic || family == MsGothic || family == HgMaruGothic)
        return &OneEm;
    return nullptr;
}

double emPixels(const QFont& font)
{
    // The font's pixel size (15.75 points at 96 dots per inch give 21).
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

}  // namespace

void installFontSubstitutions()
{
    QFont::insertSubstitutions(Meiryo, {QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(MsPGothic, {QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(MsGothic, {QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(HgMaruGothic, {QStringLiteral("MotoyaLMaru"), QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
}

QFont namedFont(const QString& family, double points, bool bold, bool italic)
{
    QFont font(family);
    // Sized in pixels at 96 dots per inch, like the twips layouts, so that a
    // screen of another resolution does not scale text against the controls.
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

double lineAdvancePixels(const QFont& font)
{
    if (const LineMetrics* named = namedMetrics(font.family()))
        return named->advance * emPixels(font);
    return QFontMetricsF(font).height();
}

double baselineOffsetPixels(const QFont& font)
{
    // The substitutes rise about 1.16 em above their baseline, which would push every printed
    // row of a named font away from where its layout expects it.
    if (const LineMetrics* named = namedMetrics(font.family()))
        return named->ascent * emPixels(font);
    return QFontMetricsF(font).ascent();
}

}  // namespace toolkit
