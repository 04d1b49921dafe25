#pragma once
// Form3, the main menu and start window: leads through a calculation and opens the others.
// It leads through the three steps of a new dose calculation (start the spectrum generator,
// set the phantom, set and start the simulation), shows the results, opens the information
// windows, and removes the exchange files when the program ends (its exit button or its
// close box).
#include "toolkit/Controls.h"
#include "toolkit/Window.h"

namespace frontend {

class Form3 : public toolkit::Window {
    Q_OBJECT
public:
    Form3();
    void load() override;

    void Command1_Click();  // step 1: start Pelrin-ZEV6
    void Command2_Click();  // step 2: the phantom settings
    void Command3_Click();  // step 3: the simulation settings, once steps 1 and 2 were taken
    void Command4_Click();  // show the results
    void Command5_Click();  // end of the program

    toolkit::CommandButton* Command1 = nullptr;
    toolkit::CommandButton* Command2 = nullptr;
    toolkit::CommandButton* Command3 = nullptr;
    toolkit::CommandButton* Command4 = nullptr;
    toolkit::CommandButton* Command5 = nullptr;
    toolkit::CommandButton* Command6 = nullptr;
    toolkit::CommandButton* Command7 = nullptr;
    toolkit::CommandButton* Command8 = nullptr;

protected:
    void unload() override;
};

// Deletes the exchange files of a run, in the order HIST.dat, Phantom.dat, F2B.dat,
// AGD-temp.txt, B_SPCTL.dat; a missing file or one that cannot be deleted is skipped.
void DeleteExchangeFiles();

}  // namespace frontend
