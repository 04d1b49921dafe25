#pragma once
// Form2, the results window: shows a dose result and saves, loads and deletes result files.
// It shows one dose result (a new one from the evaluation or one loaded from a result
// file): its settings, the three doses, the PDD graph with the mouse read-out, and holds
// the result-file controls and the graph image button.
//
// Modes: new result (OK disabled, name box and Save enabled) while a run's result is
// pending; browsing otherwise.
#include <array>
#include <string>

#include "tolvan/exchange/result_record.h"
#include "tolvan/format/whole_file.hpp"
#include "toolkit/Controls.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/FileBrowsing.h"
#include "toolkit/Window.h"

namespace frontend {

class Form2 : public toolkit::Window {
    Q_OBJECT
public:
    Form2();
    void load() override;

    // The evaluation's display of a new result held in the record (dated `dateText`).
    void ShowNewResult(const QString& dateText);
    // Browsing: the dotted lines hidden, the read-out dead, the window shown as it is.
    void ShowForBrowsing();

    void Command1_Click();                  // load the selected result file
    void Command2_Click();                  // Reset
    void Command3_Click();                  // save the result
    void Command4_Click();                  // close
    void Command5_Click();                  // open the graph image window
    void Command6_Click();                  // delete the selected result file
    void File1_Click(const QString& name);  // preview
    void Picture1_MouseMove(double x, double y);

    toolkit::DriveList* Drive1 = nullptr;
    toolkit::FolderList* Dir1 = nullptr;
    toolkit::FileList* File1 = nullptr;
    toolkit::CommandButton* Command1 = nullptr;
    toolkit::CommandButton* Command2 = nullptr;
    toolkit::CommandButton* Command3 = nullptr;
    toolkit::CommandButton* Command4 = nullptr;
    toolkit::CommandButton* Command5 = nullptr;
    toolkit::CommandButton* Command6 = nullptr;
    toolkit::TextBox* Text1 = nullptr;            // average glandular dose
    toolkit::TextBox* Text2 = nullptr;            // name of the file to save
    toolkit::TextBox* Text3 = nullptr;            // maximum glandular dose
    toolkit::TextBox* Text4 = nullptr;            // read-out: depth
    toolkit::TextBox* Text5 = nullptr;            // read-out: PDD
    toolkit::TextBox* Text6 = nullptr;            // read-out: dose
    toolkit::TextBox* Text7 = nullptr;            // air kerma
    toolkit::DrawingSurface* Picture1 = nullptr;  // the PDD graph
    toolkit::DrawingSurface* Picture2 = nullptr;  // the settings box
    toolkit::LineElement* Line1 = nullptr;
    toolkit::LineElement* Line2 = nullptr;
    toolkit::LineElement* Line3 = nullptr;
    toolkit::LineElement* Line4 = nullptr;

private:
    void buildFileArea();
    void buildMiddle();
    void buildGraphArea();
    void printSettingsBox(const QString& dateText, const std::array<std::string, SettingsSlotCount>& lines);
    void showDoseBoxes();
    void placeDepthRangeLines();
    void emptyBoxes();
    void clearResultDisplay();
    void clearReadOut();
    QString selectedFilePath() const;
    void warnUnreadable(const QString& path, const tolvan::format::FileError& error);
};

}  // namespace frontend
