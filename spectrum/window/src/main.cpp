// Pelrin-ZEV6: the spectrum window of the dose system.
#include <QApplication>

#include "Form2.h"
#include "toolkit/Fonts.h"
#include "toolkit/Program.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelrin-ZEV6"));
    toolkit::installFontSubstitutions();
    toolkit::WindowSlot<pelrin::Form2> form2;
    pelrin::Form2* window = form2.get();
    // Creating the window can already end the program, in which case the event loop is never
    // entered. Both ways out delete the window while app still exists, as Qt widgets require.
    if (toolkit::programEnded()) {
        delete window;
        return toolkit::programEndStatus();
    }
    window->showWindow();
    const int status = app.exec();
    delete form2.peek();
    return status;
}
