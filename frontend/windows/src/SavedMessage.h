#pragma once
// A small tool window that confirms a save with one blue line and an OK button that
// hides it (the result-file and the graph-image confirmations).
#include "toolkit/Controls.h"
#include "toolkit/Window.h"

namespace frontend {

class SavedMessage : public toolkit::Window {
    Q_OBJECT
public:
    SavedMessage(const QString& objectName, int widthTwips, int heightTwips, const QString& text);

    toolkit::Label* Label1 = nullptr;
    toolkit::CommandButton* Command1 = nullptr;
};

}  // namespace frontend
