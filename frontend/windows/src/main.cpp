// Tolvan_V6: the front-end of the mammography dose system.
#include <QApplication>

#include "Form3.h"
#include "Module1.h"
#include "toolkit/Fonts.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvan_V6"));
    toolkit::installFontSubstitutions();
    frontend::Form3Slot().get()->showWindow();
    const int status = app.exec();
    frontend::DiscardAllWindows();
    return status;
}
