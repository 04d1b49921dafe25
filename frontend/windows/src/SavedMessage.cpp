#include "SavedMessage.h"

#include "toolkit/Look.h"

namespace frontend {

SavedMessage::SavedMessage(const QString& objectName, int widthTwips, int heightTwips, const QString& text)
    : toolkit::Window({.caption = QStringLiteral("  Tolvan-V5"),
                       .widthTwips = widthTwips,
                       .heightTwips = heightTwips,
                       .taskBarEntry = false})
{
    setObjectName(objectName);
    Label1 = toolkit::label(this, QStringLiteral("Label1"), text, {240, 240, widthTwips - 2200, 480},
                            toolkit::meiryo(11.25), toolkit::headingBlue);
    Command1 = toolkit::button(this, QStringLiteral("Command1"), QStringLiteral("OK"),
                               {widthTwips - 1680, heightTwips - 960, 1440, 600}, toolkit::meiryo(10.5));
    connect(Command1, &QPushButton::clicked, this, &SavedMessage::hideWindow);
}

}  // namespace frontend
