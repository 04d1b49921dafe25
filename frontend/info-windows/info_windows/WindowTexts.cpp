/*
 * Small factories that give the information windows the same font, label style and close button;
 * each builds a control on the parent passed in and returns it for further changes.
 */
#include "info_windows/WindowTexts.h"

#include "toolkit/Fonts.h"

namespace frontend {

QFont meiryo(double points) { return toolkit::namedFont(QStringLiteral("メイリオ"), points); }

toolkit::Label* placeText(QWidget* parent, const QString& name, const QString& caption,
                          toolkit::TwipsRect place, const QFont& font, const QColor& colour) {
  auto* label = new toolkit::Label(parent, name, caption, place);
  label->setFont(font);
  label->setTextColour(colour);
  return label;
}

toolkit::CommandButton* placeCloseButton(toolkit::Window* window, toolkit::TwipsRect place) {
  auto* button = new toolkit::CommandButton(window, "Command1", QStringLiteral("閉じる"), place);
  button->setFont(meiryo());
  button->setFaceColour(ButtonYellow);
  // The window is also the connection's context object, so Qt drops the connection when the window
  // is destroyed and the captured pointer is not used after that.
  QObject::connect(button, &QPushButton::clicked, window, [window] { window->hideWindow(); });
  return button;
}

}  // namespace frontend
