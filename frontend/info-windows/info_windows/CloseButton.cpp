/*
 * Creates the close button shared by the explanatory windows; the window is the connection's
 * context, so the connection ends with it.
 */
#include "info_windows/CloseButton.h"

#include "toolkit/Look.h"

namespace frontend {

toolkit::CommandButton* placeCloseButton(toolkit::Window* window, toolkit::TwipsRect place)
{
    auto* button = toolkit::button(window, "Command1", QStringLiteral("閉じる"), place, toolkit::meiryo());
    QObject::connect(button, &QPushButton::clicked, window, [window] { window->hideWindow(); });
    return button;
}

}  // namespace frontend
