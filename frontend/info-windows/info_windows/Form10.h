#pragma once
// Form10, the phantom composition window: shows what the phantom materials are made of.
// It shows the composition by weight and the density of the breast-equivalent homogeneous
// phantom materials, with the literature they come from. Command1 "閉じる" hides it. It holds
// no state.
#include "toolkit/Window.h"

namespace frontend {

class Form10 : public toolkit::Window {
public:
    Form10();
};

}  // namespace frontend
