#pragma once
// Form6, the result-saved message: confirms that a result file was saved.
#include "SavedMessage.h"

namespace frontend {

class Form6 : public SavedMessage {
    Q_OBJECT
public:
    Form6() : SavedMessage(QStringLiteral("Form6"), 5685, 1635, QStringLiteral("データをファイルに保存しました")) { }
};

}  // namespace frontend
