/*
 * Ends the program at most once and remembers its status. endProgram() records the end, then calls
 * a replaceable function that hides the windows and leaves the event loop; ScopedProgramEnder
 * swaps that function and resets the record on entry and exit.
 */
#include "toolkit/Program.h"

#include <QApplication>
#include <QWidget>

namespace toolkit {
namespace {

void defaultEnder(int status)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(status);
}

std::function<void(int)>& ender()
{
    static std::function<void(int)> current = defaultEnder;
    return current;
}

bool ended = false;
int endStatus = 0;

}  // namespace

void endProgram(int status)
{
    if (ended)
        return;
    // Set before the ender runs, so a call made from within it returns at once.
    ended = true;
    endStatus = status;
    ender()(status);
}

bool programEnded()
{
    return ended;
}
int programEndStatus()
{
    return endStatus;
}

ScopedProgramEnder::ScopedProgramEnder(std::function<void(int)> replacement)
{
    ender() = std::move(replacement);
    ended = false;
    endStatus = 0;
}

ScopedProgramEnder::~ScopedProgramEnder()
{
    ender() = defaultEnder;
    ended = false;
    endStatus = 0;
}

void pumpEvents()
{
    QCoreApplication::processEvents();
}

}  // namespace toolkit
