#pragma once
// Form4, the phantom settings window (step 2): writes the phantom to Phantom.dat.
// OK checks the thickness (mm) and the glandular fraction (%) and writes them to
// Phantom.dat in the working directory.
#include "toolkit/Controls.h"
#include "toolkit/Window.h"

namespace frontend {

class Form4 : public toolkit::Window {
    Q_OBJECT
public:
    Form4();
    void load() override;

    void Command5_Click();  // OK: check and write Phantom.dat

    toolkit::TextBox* Text1 = nullptr;     // thickness, mm
    toolkit::ComboList* Combo1 = nullptr;  // glandular fraction, %
    toolkit::CommandButton* Command5 = nullptr;
    toolkit::CommandButton* Command1 = nullptr;
};

}  // namespace frontend
