#include "SavedMessage.h"

#include "Module1.h"
#include "toolkit/Fonts.h"

namespace frontend {

SavedMessage::SavedMessage(const QString& objectName, int widthTwips, int heightTwips, const QString& text)
    : toolkit::Window({.caption = QStringLiteral("  Tolvan-V5"),
                       .widthTwips = widthTwips,
                       .heightTwips = heightTwips,
                       .taskBarEntry = false}) {
  setObjectName(objectName);
  Label1 = new toolkit::Label(this, QStringLiteral("Label1"), text, {240, 240, widthTwips - 2200, 480});
  Label1->setFont(toolkit::namedFont(QStringLiteral("メイリオ"), 11.25));
  Label1->setTextColour(HeadingBlue());
  Command1 = new toolkit::CommandButton(this, QStringLiteral("Command1"), QStringLiteral("OK"),
                                        {widthTwips - 1680, heightTwips - 960, 1440, 600});
  Command1->setFaceColour(LightYellow());
  Command1->setFont(toolkit::namedFont(QStringLiteral("メイリオ"), 10.5));
  connect(Command1, &QPushButton::clicked, this, &SavedMessage::hideWindow);
}

}  // namespace frontend
