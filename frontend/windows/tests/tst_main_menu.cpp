// The main menu: the guard of step 3, the steps' flags, the start of the spectrum
// generator, the end of the program, and windows closed by their close box.
#include <QtTest>

#include "Form1.h"
#include "Form3.h"
#include "Form4.h"
#include "Module1.h"
#include "WindowSession.h"
#include "info_windows/Form10.h"
#include "info_windows/Form8.h"
#include "info_windows/Form9.h"
#include "info_windows/InfoWindows.h"
#include "toolkit/Program.h"

using namespace frontend;
using namespace frontend::testing;

namespace {
// Compared whole with the message shown, so the full-width space at each end counts as part of the
// text.
const QString StepsWarning = QStringLiteral("　照射条件，被照射体の設定を行って下さい　");
// Serves twice in the end-of-program test: as the files created by the "all" rows and as the list
// checked in every row. A name added here is therefore covered by both.
const QStringList ExchangeFiles = {"HIST.dat", "Phantom.dat", "F2B.dat", "AGD-temp.txt", "B_SPCTL.dat"};
}  // namespace

// The tests press the menu's buttons through session.form3 and read the outcome from the window
// slots, Module1's flags and the messages collected by the session. A test starts with its own
// WindowSession, and nothing may survive from an earlier one: the missing-generator test expects
// SpectrumStepDone to be 0 although tests before it have completed step 1.
class MainMenuTest : public QObject {
    Q_OBJECT
private slots:
    // A truth table: step 3 opens only when both flags are set. The two rows with a single step
    // tell a guard that asks for both from one that is content with either.
    void stepThreeIsGuarded_data()
    {
        QTest::addColumn<bool>("stepOne");
        QTest::addColumn<bool>("stepTwo");
        QTest::addColumn<bool>("opens");
        QTest::newRow("first") << false << false << false;
        QTest::newRow("after only 1") << true << false << false;
        QTest::newRow("after only 2") << false << true << false;
        QTest::newRow("after 1 and 2") << true << true << true;
    }
    void stepThreeIsGuarded()
    {
        QFETCH(bool, stepOne);
        QFETCH(bool, stepTwo);
        QFETCH(bool, opens);
        WindowSession session;
        session.standIn(QStringLiteral("Pelrin-ZEV6"));
        if (stepTwo)
            click(session.form3->Command2);
        if (stepOne)
            click(session.form3->Command1);
        // Nothing may have been reported so far, so that the single message counted below can come
        // only from step 3.
        QCOMPARE(session.messages().size(), size_t(0));
        click(session.form3->Command3);
        if (opens) {
            QCOMPARE(session.messages().size(), size_t(0));
            QVERIFY(Form1Slot().exists() && Form1Slot().peek()->isVisible());
        } else {
            QCOMPARE(session.messages().size(), size_t(1));
            QCOMPARE(session.lastMessage(), StepsWarning);
            QCOMPARE(session.messages().back().kind, toolkit::MessageKind::Exclamation);
            QVERIFY(!Form1Slot().exists());
        }
    }

    // Step 2 counts as done once its window has been opened. Here OK is not pressed and
    // Phantom.dat does not exist, yet step 3 opens without a warning.
    void phantomWindowClosedWithoutOkStillCounts()
    {
        WindowSession session;
        session.standIn(QStringLiteral("Pelrin-ZEV6"));
        click(session.form3->Command2);
        Form4Slot().peek()->close();
        // Closing alone is not enough for the check that follows: the slot is expected to be empty
        // after the closed windows have been discarded.
        discardClosedWindows();
        QVERIFY(!Form4Slot().exists());
        QVERIFY(!session.exists(QStringLiteral("Phantom.dat")));
        click(session.form3->Command1);
        click(session.form3->Command3);
        QCOMPARE(session.messages().size(), size_t(0));
        QVERIFY(Form1Slot().peek()->isVisible());
    }

    // The settings window is hidden and shown again, not rebuilt, so the default of 100000000 has
    // to be put back by the menu's button. A default set only when the window is created would
    // leave the 5000 typed here.
    void stepThreeResetsTheHistoryCountEachTime()
    {
        WindowSession session;
        session.standIn(QStringLiteral("Pelrin-ZEV6"));
        click(session.form3->Command1);
        click(session.form3->Command2);
        click(session.form3->Command3);
        Form1* form1 = Form1Slot().peek();
        QCOMPARE(form1->Text1->text(), QStringLiteral("100000000"));
        type(form1->Text1, QStringLiteral("5000"));
        click(form1->Command2);
        QVERIFY(!form1->isVisible());
        click(session.form3->Command3);
        // The same pointer proves that the window was reused, which gives the next check its
        // meaning.
        QCOMPARE(Form1Slot().peek(), form1);
        QCOMPARE(form1->Text1->text(), QStringLiteral("100000000"));
    }

    // Typed as soon as the window opens, without a click into the box first: the value
    // shown is replaced, not extended (the history count would otherwise become 1e13).
    void typingAtOnceReplacesTheValueShown()
    {
        WindowSession session;
        session.standIn(QStringLiteral("Pelrin-ZEV6"));
        click(session.form3->Command1);
        click(session.form3->Command2);
        Form4* form4 = Form4Slot().peek();
        QCOMPARE(form4->focusWidget(), form4->Text1);
        // The keys go to whichever widget has the focus, with no click or clearing first. If the
        // 50 shown were not selected, the box would end up with four digits instead of 45.
        QTest::keyClicks(form4->focusWidget(), QStringLiteral("45"));
        QCOMPARE(form4->Text1->text(), QStringLiteral("45"));
        click(session.form3->Command3);
        Form1* form1 = Form1Slot().peek();
        QCOMPARE(form1->focusWidget(), form1->Text1);
        QTest::keyClicks(form1->focusWidget(), QStringLiteral("20000"));
        QCOMPARE(form1->Text1->text(), QStringLiteral("20000"));
    }

    void missingSpectrumGeneratorWarnsAndLeavesTheStepUndone()
    {
        WindowSession session;
        click(session.form3->Command1);
        QCOMPARE(session.messages().size(), size_t(1));
        // Only the generator's name is looked for, so the rest of the wording may change without
        // breaking this test.
        QVERIFY2(session.lastMessage().contains(QStringLiteral("Pelrin-ZEV6")), qPrintable(session.lastMessage()));
        QCOMPARE(Module1().SpectrumStepDone, 0);
        QVERIFY(!toolkit::programEnded());
        click(session.form3->Command2);
        click(session.form3->Command3);
        QCOMPARE(session.lastMessage(), StepsWarning);
    }

    // Both ways out of the program are crossed with no, some and all exchange files present. The
    // "none" rows matter because a file that is not there must not lead to a message.
    void endOfProgramDeletesTheExchangeFiles_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("none, exit button") << QStringList() << false;
        QTest::newRow("some, exit button") << QStringList{"Phantom.dat", "F2B.dat"} << false;
        QTest::newRow("all, exit button") << ExchangeFiles << false;
        QTest::newRow("none, close box") << QStringList() << true;
        QTest::newRow("some, close box") << QStringList{"HIST.dat", "B_SPCTL.dat"} << true;
        QTest::newRow("all, close box") << ExchangeFiles << true;
    }
    void endOfProgramDeletesTheExchangeFiles()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, closeBox);
        WindowSession session;
        for (const QString& name : present)
            session.write(name, "x\r\n");
        // These must survive. MUs3.dat shares its extension with the exchange files, so a deletion
        // by the pattern *.dat instead of by name would fail here.
        const QStringList kept = {"Ransu.ini", "MUs3.dat", "run.tv6", "graph.bmp"};
        for (const QString& name : kept)
            session.write(name, "kept\r\n");
        if (closeBox)
            session.form3->close();
        else
            click(session.form3->Command5);
        for (const QString& name : ExchangeFiles)
            QVERIFY2(!session.exists(name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(session.exists(name), qPrintable(name));
        QCOMPARE(session.messages().size(), size_t(0));
        QVERIFY(toolkit::programEnded());
    }

    // Hiding and closing differ: OK hides the window, which keeps the 30 typed, while the close
    // box followed by the discard gives a new window with the default of 50.
    void windowClosedByItsCloseBoxComesBackWithItsDefaults()
    {
        WindowSession session;
        click(session.form3->Command2);
        Form4* form4 = Form4Slot().peek();
        type(form4->Text1, QStringLiteral("30"));
        click(form4->Command5);
        QVERIFY(!form4->isVisible());
        click(session.form3->Command2);
        QCOMPARE(Form4Slot().peek()->Text1->text(), QStringLiteral("30"));  // hidden: kept
        Form4Slot().peek()->close();
        discardClosedWindows();
        click(session.form3->Command2);
        QCOMPARE(Form4Slot().peek()->Text1->text(), QStringLiteral("50"));  // discarded: created anew
        QCOMPARE(Form4Slot().peek()->Combo1->text(), QStringLiteral("50"));
    }
    void informationButtonsOpenTheirWindows()
    {
        WindowSession session;
        click(session.form3->Command6);
        QVERIFY(form8Slot().exists() && form8Slot().peek()->isVisible());
        click(session.form3->Command7);
        QVERIFY(form9Slot().exists() && form9Slot().peek()->isVisible());
        click(session.form3->Command8);
        QVERIFY(form10Slot().exists() && form10Slot().peek()->isVisible());
        // Form10 is already open from the menu. It is hidden first so that its being visible again
        // can only be the work of the button in the phantom settings.
        form10Slot().peek()->hide();
        click(session.form3->Command2);
        click(Form4Slot().peek()->Command1);
        QVERIFY(form10Slot().peek()->isVisible());
        QCOMPARE(session.messages().size(), size_t(0));
    }
};

QTEST_MAIN(MainMenuTest)
#include "tst_main_menu.moc"
