#pragma once
// The fonts the window layouts name, and the installed fonts that stand in
// for them. installFontSubstitutions() is called once at start-up, before
// any window is built; afterwards a QFont keeps the named family (so the
// layouts read as written) and Qt draws it with the substitute.
#include <QFont>
#include <QString>

namespace toolkit {

// Maps "メイリオ" and "ＭＳ Ｐゴシック" to Noto Sans CJK JP, "ＭＳ ゴシック" to
// Noto Sans Mono CJK JP, "HG丸ｺﾞｼｯｸM-PRO" to Motoya L Maruberi and
// "Times New Roman" to Liberation Serif (same metrics).
void installFontSubstitutions();

// The named font at a size in points, held as pixels at 96 dots per inch
// (15.75 points are 21 pixels).
QFont namedFont(const QString& family, double points, bool bold = false, bool italic = false);

// Distance in pixels from one printed text line to the next: the named
// Japanese font's own line, whatever its substitute would give. "ＭＳ ゴシック",
// "ＭＳ Ｐゴシック" and "HG丸ｺﾞｼｯｸM-PRO" advance exactly 1 em (315 twips at
// 15.75 points), "メイリオ" 1.5 em; other fonts advance by the height of the
// installed font (Liberation Serif has the metrics of Times New Roman).
double lineAdvancePixels(const QFont& font);

// Distance in pixels from the top of a printed text line to its baseline:
// the named Japanese font's own (0.86 em for the 1 em fonts, 1.06 em for
// "メイリオ"), so that text stands where its layout expects it; other fonts'
// installed ascent.
double baselineOffsetPixels(const QFont& font);

}  // namespace toolkit
