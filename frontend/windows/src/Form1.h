#pragma once
// Form1, the simulation settings window (step 3): starts the engine with a history count.
// Start writes the history count to HIST.dat, marks a new result as pending and starts the
// engine sub_Tolvan_6 in its own console window; Cancel hides the window and writes
// nothing.
#include "toolkit/Controls.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Window.h"

namespace frontend {

class Form1 : public toolkit::Window {
    Q_OBJECT
public:
    Form1();
    void load() override;

    void Command1_Click();  // Start
    void Command2_Click();  // Cancel

    toolkit::TextBox* Text1 = nullptr;  // history count
    toolkit::DrawingSurface* Picture1 = nullptr;
    toolkit::CommandButton* Command1 = nullptr;
    toolkit::CommandButton* Command2 = nullptr;
};

}  // namespace frontend
