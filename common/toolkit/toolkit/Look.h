#pragma once
// The look the window layouts share: the fonts they name, their named colours, and the
// labels and buttons every window is built of. Fonts are those of Fonts.h (mapped to their
// installed substitutes once at start-up); colours are red, green, blue.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

#include "toolkit/Controls.h"

namespace toolkit {

inline const QColor lightYellow{255, 255, 192};  // button faces, boxes that show a result
inline const QColor lightCyan{192, 255, 255};    // the spectrum window's panels
inline const QColor lightGrey{224, 224, 224};    // the spectrum window's ground
inline const QColor paleGrey{240, 240, 240};     // framed hint and save areas
inline const QColor headingBlue{0, 0, 255};      // headings and blue captions
inline const QColor noteRed{255, 0, 0};          // red notes and section marks

// The named fonts at a size in points (see namedFont()).
QFont meiryo(double points = 12, bool bold = false);  // "メイリオ"
QFont msGothic(double points = 12);                   // "ＭＳ ゴシック", fixed pitch
QFont msPGothic(double points = 12);                  // "ＭＳ Ｐゴシック"
QFont maruGothic(double points = 12);                 // "HG丸ｺﾞｼｯｸM-PRO", rounded
QFont timesNewRoman(double points = 12, bool bold = false, bool italic = false);

// A transparent label in `font`; its text in `colour`, or in the colour of its parent's
// text when none is given. Its text wraps at blanks to further lines of its place.
Label* label(QWidget* parent, const QString& name, const QString& caption, TwipsRect place, const QFont& font,
             const QColor& colour = QColor());
// The same on one line: a caption wider than its place runs on instead of wrapping.
Label* caption(QWidget* parent, const QString& name, const QString& caption, TwipsRect place, const QFont& font,
               const QColor& colour = QColor());

// A command button with the light-yellow face and its caption in `font`.
CommandButton* button(QWidget* parent, const QString& name, const QString& caption, TwipsRect place, const QFont& font);
// A light-yellow button that shows only `picture` (scaled to its face), with a tooltip; its
// accessible name stands in for the caption.
CommandButton* pictureButton(QWidget* parent, const QString& name, const QPixmap& picture, const QString& toolTip,
                             const QString& accessibleName, TwipsRect place);

// A single-line text field with its text in `font`.
TextBox* textBox(QWidget* parent, const QString& name, TwipsRect place, const QFont& font);

}  // namespace toolkit
