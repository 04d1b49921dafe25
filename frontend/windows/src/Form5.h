#pragma once
// Form5, the graph image window: saves the PDD graph of the results window as a bitmap
// file and deletes earlier image files.
#include "toolkit/Controls.h"
#include "toolkit/FileBrowsing.h"
#include "toolkit/Window.h"

namespace frontend {

class Form5 : public toolkit::Window {
    Q_OBJECT
public:
    Form5();

    void Command1_Click();  // save
    void Command2_Click();  // cancel
    void Command3_Click();  // delete the selected image file

    toolkit::DriveList* Drive1 = nullptr;
    toolkit::FolderList* Dir1 = nullptr;
    toolkit::FileList* File1 = nullptr;
    toolkit::TextBox* Text1 = nullptr;
    toolkit::CommandButton* Command1 = nullptr;
    toolkit::CommandButton* Command2 = nullptr;
    toolkit::CommandButton* Command3 = nullptr;
};

}  // namespace frontend
