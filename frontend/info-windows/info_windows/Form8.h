#pragma once
// Form8, the tables window: shows the precomputed AGD table of a target and filter.
// Four option buttons pick a target and filter; the option's table file is printed into the
// table picture, under a fixed label grid of heads and rules.
//
// - An option click clears the printed text (the grid stays), prints five
//   empty lines and then every line of the option's file behind 18 blanks
//   in the table font. A missing or unreadable file leaves the empty grid
//   and shows a warning naming the file.
// - resetTable() unselects every option and clears the printed text.
// - Command1 "閉じる" hides Form11, then this window; Command2 "測定点 模式図"
//   shows Form11.
#include <array>

#include <QString>

#include "toolkit/Controls.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Window.h"

namespace frontend {

class Form8 : public toolkit::Window {
public:
    Form8();

    // The option's file, for Option1 … Option4 (1 … 4).
    static QString tableFileName(int option);
    // Blanks put in front of every printed line of a table file.
    static constexpr int LeadingBlanks = 18;
    // Empty lines printed above the first line of a table file.
    static constexpr int EmptyLinesAbove = 5;

    void showTable(int option);
    void resetTable();

    toolkit::OptionButton* option(int number) const { return options_.at(number - 1); }
    toolkit::DrawingSurface* picture() const { return picture1_; }
    toolkit::CommandButton* closeButton() const { return command1_; }
    toolkit::CommandButton* measuringPointButton() const { return command2_; }

protected:
    // Closed by its close box: the measuring-point diagram belongs to the table and goes with it.
    void unload() override;

private:
    void buildLeftColumn();
    void buildTablePicture();
    void buildNotes();

    std::array<toolkit::OptionButton*, 4> options_{};
    toolkit::DrawingSurface* picture1_ = nullptr;
    toolkit::CommandButton* command1_ = nullptr;
    toolkit::CommandButton* command2_ = nullptr;
};

}  // namespace frontend
