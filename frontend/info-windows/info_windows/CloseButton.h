#pragma once
// The light-yellow "閉じる" button of the explanatory windows, which hides its window.
#include "toolkit/Controls.h"
#include "toolkit/Window.h"

namespace frontend {

// Command1 "閉じる" in Meiryo 12 points: hides the window it is on.
toolkit::CommandButton* placeCloseButton(toolkit::Window* window, toolkit::TwipsRect place);

}  // namespace frontend
