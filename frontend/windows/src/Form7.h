#pragma once
// Form7, the image-saved message: confirms that a graph image was saved.
#include "SavedMessage.h"

namespace frontend {

class Form7 : public SavedMessage {
    Q_OBJECT
public:
    Form7() : SavedMessage(QStringLiteral("Form7"), 5700, 1665, QStringLiteral("画像をファイルに保存しました")) { }
};

}  // namespace frontend
