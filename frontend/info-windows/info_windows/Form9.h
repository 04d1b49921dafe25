#pragma once
// Form9, the calculation-method window: explains how the dose is computed.
// It shows how Tolvan_V6 computes the average glandular dose, in five sections of text and
// four diagrams (measuring point, geometry, the three regions, the average PDD). Command1
// "閉じる" hides it. It holds no state.
#include "toolkit/DrawingSurface.h"
#include "toolkit/Window.h"

namespace frontend {

class Form9 : public toolkit::Window {
public:
    Form9();
};

}  // namespace frontend
