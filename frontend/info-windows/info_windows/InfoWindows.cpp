/*
 * Keeps one slot per information window in a function-local static, built on the first call and
 * shared by every caller afterwards; the show functions fetch the window through its slot.
 */
#include "info_windows/InfoWindows.h"

#include "info_windows/Form10.h"
#include "info_windows/Form11.h"
#include "info_windows/Form8.h"
#include "info_windows/Form9.h"

namespace frontend {

toolkit::WindowSlot<Form8>& form8Slot()
{
    static toolkit::WindowSlot<Form8> slot;
    return slot;
}
toolkit::WindowSlot<Form9>& form9Slot()
{
    static toolkit::WindowSlot<Form9> slot;
    return slot;
}
toolkit::WindowSlot<Form10>& form10Slot()
{
    static toolkit::WindowSlot<Form10> slot;
    return slot;
}
toolkit::WindowSlot<Form11>& form11Slot()
{
    static toolkit::WindowSlot<Form11> slot;
    return slot;
}

void showForm8()
{
    // The slot may return a window hidden earlier with its table still printed, so the reset comes
    // before showing.
    Form8* form = form8Slot().get();
    form->resetTable();
    form->showWindow();
}
void showForm9()
{
    form9Slot().get()->showWindow();
}
void showForm10()
{
    form10Slot().get()->showWindow();
}
void showForm11()
{
    form11Slot().get()->showWindow();
}

void hideForm11()
{
    // peek() rather than get(), so that no window is created merely to be hidden.
    if (Form11* form = form11Slot().peek())
        form->hideWindow();
}

}  // namespace frontend
