// Renders the Tolvan_V6 windows to PNG, offscreen, to look at them, walking through
// a dose calculation as a user would: the main menu, the phantom settings, the
// simulation settings, the results of a default engine run (with the mouse read-out),
// the graph image window, the saved image itself and the two confirmations.
//   tolvan-render <output folder> <folder with AGD-temp.txt, Phantom.dat, HIST.dat, F2B.dat>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

#include "Form1.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "Form5.h"
#include "Form6.h"
#include "Form7.h"
#include "Module1.h"
#include "toolkit/Fonts.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Program.h"
#include "toolkit/WindowPicture.h"

namespace {

QString output;

bool save(QWidget* window, const char* name)
{
    return toolkit::saveWindowPicture(window, QDir(output).filePath(QString::fromLatin1(name)));
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tolvan-render <output folder> <folder of a finished run>\n");
        return 2;
    }
    output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);
    const QDir run(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir work;
    for (const char* name : {"AGD-temp.txt", "Phantom.dat", "HIST.dat", "F2B.dat"})
        QFile::copy(run.filePath(QString::fromLatin1(name)), QDir(work.path()).filePath(QString::fromLatin1(name)));
    QDir::setCurrent(work.path());

    toolkit::installFontSubstitutions();
    toolkit::ScopedMessageAnswerer answerer;
    toolkit::ScopedProgramEnder ender;
    using namespace frontend;

    Form3* form3 = Form3Slot().get();
    form3->showWindow();
    bool ok = save(form3, "form3.png");
    form3->Command2_Click();
    ok &= save(Form4Slot().get(), "form4.png");
    Form4Slot().get()->hideWindow();
    Module1().SpectrumStepDone = 1;  // the spectrum generator is not started here
    form3->Command3_Click();
    ok &= save(Form1Slot().get(), "form1.png");
    Form1Slot().get()->hideWindow();

    // The engine's run is taken as finished: its files are in the working directory.
    Module1().NewResultPending = 1;
    form3->Command4_Click();
    Form2* form2 = Form2Slot().get();
    ok &= save(form2, "form2-default-result.png");
    form2->Picture1_MouseMove(1250, 5000);  // 12.5 mm deep
    ok &= save(form2, "form2-readout.png");
    form2->Text2->setText(QStringLiteral("default-run"));
    form2->Command3_Click();
    ok &= save(Form6Slot().get(), "form6.png");
    form2->Command5_Click();
    ok &= save(Form5Slot().get(), "form5.png");
    Form5Slot().get()->Text1->setText(QStringLiteral("pdd-graph"));
    Form5Slot().get()->Command1_Click();
    ok &= save(Form7Slot().get(), "form7.png");
    const QImage image(QDir(work.path()).filePath(QStringLiteral("pdd-graph.bmp")));
    const QString imagePath = QDir(output).filePath(QStringLiteral("saved-image.png"));
    ok &= image.save(imagePath, "PNG");
    std::printf("wrote %s (%dx%d)\n", qPrintable(imagePath), image.width(), image.height());

    // The saved result, previewed and loaded in the browsing mode after a Reset.
    form2->Command2_Click();
    form2->File1->setCurrentRow(0);
    form2->File1_Click(QStringLiteral("default-run.tv6"));
    form2->Command1_Click();
    ok &= save(form2, "form2-loaded.png");

    for (const auto& request : answerer.requests())
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
    DiscardAllWindows();
    return ok ? 0 : 1;
}
