#pragma once
// What the information windows share: their fonts, colours, text labels
// and the light-yellow "閉じる" button that hides its window.
#include <QColor>
#include <QFont>
#include <QString>

#include "toolkit/Controls.h"
#include "toolkit/Window.h"

namespace frontend {

inline const QColor HeadingBlue(0, 0, 255);
inline const QColor NoteRed(255, 0, 0);
inline const QColor ButtonYellow(255, 255, 192);

QFont meiryo(double points = 12);

// A transparent label in the given font and colour.
toolkit::Label* placeText(QWidget* parent, const QString& name, const QString& caption,
                          toolkit::TwipsRect place, const QFont& font, const QColor& colour = Qt::black);

// Command1 "閉じる": hides the window it is on.
toolkit::CommandButton* placeCloseButton(toolkit::Window* window, toolkit::TwipsRect place);

}  // namespace frontend
