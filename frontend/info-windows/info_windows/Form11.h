#pragma once
// Form11, the measuring-point window: shows where the air kerma is measured.
// It holds the measuring-point diagram and three hints. Command1 "閉じる" hides it. It
// holds no state.
#include "toolkit/Window.h"

namespace frontend {

class Form11 : public toolkit::Window {
public:
    Form11();
};

}  // namespace frontend
