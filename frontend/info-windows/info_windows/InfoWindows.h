#pragma once
// The information windows of Tolvan_V6, for the main menu, the phantom
// settings window and each other to open:
//   Form8   precomputed AGD tables       (main menu "データ 表示")
//   Form9   calculation method           (main menu "算出方法 解説")
//   Form10  phantom composition          (main menu "ファントムの組成表",
//                                         phantom settings "ファントムの組成")
//   Form11  air-kerma measuring point    (Form8 "測定点 模式図")
//
// Each window lives in one program-wide WindowSlot: a window hidden by its
// button keeps its state and is shown again as it was; one closed by its
// close box is discarded and created anew on the next show. The show
// functions create the window when needed, then show it (modeless, centred
// the first time) and bring it to the front.
#include "toolkit/Window.h"

namespace frontend {

class Form8;
class Form9;
class Form10;
class Form11;

// The data tables as the main menu opens them: every option unselected and
// the printed table cleared before the window is shown.
void showForm8();
void showForm9();
void showForm10();
void showForm11();
// Hides Form11 if it exists (the tables window's close button does this).
void hideForm11();

toolkit::WindowSlot<Form8>& form8Slot();
toolkit::WindowSlot<Form9>& form9Slot();
toolkit::WindowSlot<Form10>& form10Slot();
toolkit::WindowSlot<Form11>& form11Slot();

}  // namespace frontend
