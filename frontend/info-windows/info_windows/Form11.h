#pragma once
// Form11: where the air kerma is measured, with the measuring-point diagram
// and three hints. Command1 "閉じる" hides it. It holds no state.
#include "toolkit/Window.h"

namespace frontend {

class Form11 : public toolkit::Window {
 public:
  Form11();
};

}  // namespace frontend
