// Result files in the results window: Save, Preview, Load and Delete, and the choices
// around a held new result and a file that is not a result file.
#include <QStringDecoder>
#include <QtTest>

#include "Form1.h"
#include "Form2.h"
#include "Form3.h"
#include "Form6.h"
#include "Module1.h"
#include "WindowSession.h"
#include "toolkit/FilesAndClock.h"

using namespace frontend;
using namespace frontend::testing;

namespace {
// Compared with the whole message, unlike the text for an unreadable file, which is only the first
// line of a message that goes on to give the cause.
const QString SelectFile = QStringLiteral("　ファイルを選択して下さい　");
const QString Unreadable = QStringLiteral("　このファイルは読めません　");
// The spaces at both ends are ordinary ones here, not the full-width kind used in the two texts
// above, and the comparison tells them apart.
const QString NoName = QStringLiteral("  ファイル名を入力して下さい  ");

// Tells whether anything has been drawn, without fixing the background colour: every pixel is
// compared with the one at the top left. An image without pixels counts as one colour.
bool allOneColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}
}  // namespace

// Most tests start from newResult or savedAs, which differ in the mode they leave the results
// window in. With a new result held, Save is enabled and Load is not; after a save it is the other
// way round. Module1().Record holds the result itself, NewResultPending tells whether a run's
// result awaits saving, and ResultShown whether one is on display.
class ResultFilesTest : public QObject {
    Q_OBJECT

    // The default run evaluated: the results window in its new-result mode.
    static Form2* newResult(WindowSession& session)
    {
        // The run has to be finished before the window is opened, because the menu's button then
        // brings it up with the new result.
        session.finishDefaultRun();
        click(session.form3->Command4);
        return Form2Slot().peek();
    }

    // Saves the new result and returns the window, now browsing saved files. The name goes in
    // without an extension, which Save adds. Success is not checked here, so a test that depends
    // on the file has to look for it.
    static Form2* savedAs(WindowSession& session, const QString& name)
    {
        Form2* form2 = newResult(session);
        type(form2->Text2, name);
        click(form2->Command3);
        return form2;
    }

private slots:
    void saveWithoutANameOnlyWarns()
    {
        WindowSession session;
        Form2* form2 = newResult(session);
        click(form2->Command3);
        QCOMPARE(session.lastMessage(), NoName);
        QVERIFY(QDir(session.path(QString())).entryList({"*.tv6"}, QDir::Files).isEmpty());
        // The refusal must not use up the result: it is still pending and can be saved once a name
        // is given.
        QCOMPARE(Module1().NewResultPending, 1);
    }

    void saveWritesTheFileAndEndsTheNewResultMode()
    {
        WindowSession session;
        Form2* form2 = savedAs(session, QStringLiteral("run1"));
        QCOMPARE(session.messages().size(), size_t(0));
        const QByteArray bytes = session.read(QStringLiteral("run1.tv6"));
        // Every line ends in CR LF, 70 in all. The other tests that save use this count as a quick
        // sign of a complete file.
        QCOMPARE(bytes.count("\r\n"), 70);
        QVERIFY(bytes.startsWith(toolkit::today().toString(QStringLiteral("MM-dd-yyyy")).toLatin1() + "\r\n"));
        QVERIFY(Form6Slot().exists() && Form6Slot().peek()->isVisible());
        QVERIFY(!form2->Text2->isEnabled());
        QVERIFY(!form2->Command3->isEnabled());
        QVERIFY(form2->Command1->isEnabled());
        QCOMPARE(Module1().NewResultPending, 0);
        QCOMPARE(Module1().ResultShown, 1);
        // The list has to be read again after the save, as the new file appears although the
        // folder shown has not changed.
        QVERIFY(!form2->File1->findItems(QStringLiteral("run1.tv6"), Qt::MatchExactly).isEmpty());
        // The focus goes to the list with the new file, not to a read-only dose box.
        QCOMPARE(form2->focusWidget(), form2->File1);
        click(Form6Slot().peek()->Command1);
        QVERIFY(!Form6Slot().peek()->isVisible());
    }

    void enterInTheNameBoxPressesSave()
    {
        WindowSession session;
        Form2* form2 = newResult(session);
        type(form2->Text2, QStringLiteral("run1"));
        QTest::keyClick(form2->Text2, Qt::Key_Return);
        QCOMPARE(session.messages().size(), size_t(0));
        QCOMPARE(session.read(QStringLiteral("run1.tv6")).count("\r\n"), 70);
        QCOMPARE(Module1().NewResultPending, 0);
    }

    // The old file has a single line end, so a count of 70 shows a real replacement: appending
    // would give 71, and leaving the file alone 1.
    void saveReplacesAnExistingFileWithoutAsking()
    {
        WindowSession session;
        session.write(QStringLiteral("run1.tv6"), "old\r\n");
        savedAs(session, QStringLiteral("run1"));
        QCOMPARE(session.messages().size(), size_t(0));
        QCOMPARE(session.read(QStringLiteral("run1.tv6")).count("\r\n"), 70);
    }

    // The extension is added without looking at what was typed, so a.tv6 is stored as a.tv6.tv6.
    void aNameEndingInTheExtensionGetsASecondOne()
    {
        WindowSession session;
        savedAs(session, QStringLiteral("a.tv6"));
        QVERIFY(session.exists(QStringLiteral("a.tv6.tv6")));
    }

    void saveThatCannotWriteWarnsAndKeepsTheNewResultMode()
    {
        WindowSession session;
        Form2* form2 = newResult(session);
        QVERIFY(QDir().mkdir(session.path(QStringLiteral("gone"))));
        // The order matters: the folder is chosen while it exists and removed afterwards, which
        // leaves the window pointing at a path where no file can be created.
        form2->Dir1->setPath(session.path(QStringLiteral("gone")));
        QVERIFY(QDir().rmdir(session.path(QStringLiteral("gone"))));
        type(form2->Text2, QStringLiteral("run1"));
        click(form2->Command3);
        QCOMPARE(session.messages().size(), size_t(1));
        // The file is named by the path tried, relative to the working folder.
        const QStringList text = session.lastMessage().split(QLatin1Char('\n'));
        QCOMPARE(text.value(0),
                 QStringLiteral("　ファイルに保存できません。保存するフォルダとファイル名を確かめて下さい　"));
        QVERIFY2(text.value(1).startsWith(QStringLiteral("gone/run1.tv6: ")), qPrintable(session.lastMessage()));
        // After the failure the window is still in its new-result mode, with Save enabled and Load
        // disabled, so the result is not lost and another folder or name can be tried.
        QCOMPARE(Module1().NewResultPending, 1);
        QVERIFY(form2->Command3->isEnabled());
        QVERIFY(!form2->Command1->isEnabled());
    }

    void previewThenLoadReproducesTheResult()
    {
        WindowSession session;
        Form2* form2 = savedAs(session, QStringLiteral("run1"));
        // A copy by value, needed because the shared record is emptied two steps later and then
        // filled again by Load.
        const ResultRecord saved = Module1().Record;
        click(form2->Command2);  // Reset
        // Emptied so that the values checked below can only have come from the file and not from
        // the run still in memory.
        Module1().Record = ResultRecord{};
        clickName(form2->File1, QStringLiteral("run1.tv6"));
        QCOMPARE(session.messages().size(), size_t(0));
        QVERIFY(!allOneColour(form2->Picture2->image()));
        // A preview fills only the settings picture. The dose boxes stay empty until Load is
        // pressed.
        for (QLineEdit* box : {form2->Text1, form2->Text3, form2->Text7})
            QVERIFY(box->text().isEmpty());
        click(form2->Command1);
        QCOMPARE(session.messages().size(), size_t(0));
        const ResultRecord& loaded = Module1().Record;
        QVERIFY(loaded.SettingsLines == saved.SettingsLines);
        QCOMPARE(loaded.PhantomThickness, 5.0);
        QCOMPARE(loaded.ReferenceDose, 0.832);
        QCOMPARE(loaded.AverageGlandularDose, 0.144);
        QCOMPARE(loaded.Pdd(1, 0, 1), 1.0);
        QCOMPARE(loaded.Pdd(3, 2, 50), 0.00767);
        QVERIFY(qAbs(loaded.MeanPddRatio - saved.MeanPddRatio) < 1e-15);
        QCOMPARE(form2->Text7->text(), QStringLiteral("1.00E+00"));
        QCOMPARE(form2->Text3->text(), QStringLiteral("5.38E-01"));
        // The boxes show three significant digits in exponent form: the dose of 0.144 loaded above
        // appears as 1.44E-01.
        QCOMPARE(form2->Text1->text(), QStringLiteral("1.44E-01"));
        QCOMPARE(Module1().ResultShown, 1);
        QVERIFY(form2->Line3->isVisible());
        QCOMPARE(form2->Line4->x1(), 4600.0);
        QVERIFY(!allOneColour(form2->Picture1->image()));
    }

    // Moving the selection with the keys previews the file as a click does, so that Load
    // never shows one file's doses under another's settings.
    void aNameChosenWithTheKeysIsPreviewedLikeAClickedOne()
    {
        WindowSession session;
        QVERIFY(QFile::copy(QStringLiteral(EXCHANGE_FIXTURES "/saved_result.tv6"), session.path("other.tv6")));
        Form2* form2 = savedAs(session, QStringLiteral("run1"));
        click(form2->Command2);  // Reset
        clickName(form2->File1, QStringLiteral("run1.tv6"));
        // A QImage copy keeps its pixels when the box is drawn again, so it can serve as the
        // reference for the later comparisons.
        const QImage run1Preview = form2->Picture2->image();
        clickName(form2->File1, QStringLiteral("other.tv6"));
        // The two previews must differ, or the equality checked after the key press would prove
        // nothing.
        QVERIFY(form2->Picture2->image() != run1Preview);
        // Relies on the list's order: other.tv6 stands directly above run1.tv6, so one step down
        // selects the latter.
        QTest::keyClick(form2->File1, Qt::Key_Down);
        QCOMPARE(form2->File1->selectedName(), QStringLiteral("run1.tv6"));
        QCOMPARE(form2->Picture2->image(), run1Preview);
        click(form2->Command1);
        QCOMPARE(session.messages().size(), size_t(0));
        QCOMPARE(Module1().Record.PhantomThickness, 5.0);
        QCOMPARE(form2->Picture2->image(), run1Preview);
    }

    // A run started from the simulation settings while the window browses saved results
    // (and failed, or has not ended) does not stop the previews: Load must find the box
    // showing the file it loads.
    void aRunStartedWhileBrowsingKeepsThePreviews()
    {
        WindowSession session;
        QVERIFY(QFile::copy(QStringLiteral(EXCHANGE_FIXTURES "/saved_result.tv6"), session.path("other.tv6")));
        Form2* form2 = savedAs(session, QStringLiteral("run1"));
        clickName(form2->File1, QStringLiteral("run1.tv6"));
        const QImage run1Preview = form2->Picture2->image();
        click(session.form3->Command3);
        click(Form1Slot().peek()->Command1);  // Start (stand-in engine)
        // The run sets the pending flag while Load remains enabled, so the window is still
        // browsing. Previews therefore cannot be decided by this flag alone; the mode the window
        // was opened in or has reached counts.
        QCOMPARE(Module1().NewResultPending, 1);
        QVERIFY(form2->Command1->isEnabled());
        clickName(form2->File1, QStringLiteral("other.tv6"));
        QVERIFY(form2->Picture2->image() != run1Preview);
        clickName(form2->File1, QStringLiteral("run1.tv6"));
        QCOMPARE(form2->Picture2->image(), run1Preview);
    }

    // The warning, then the cause, naming the file by its path from the working folder.
    void fileThatIsNotAResultFileCannotBeReadAndKeepsTheRecord()
    {
        WindowSession session;
        Form2* form2 = savedAs(session, QStringLiteral("run1"));
        QVERIFY(QDir().mkdir(session.path(QStringLiteral("sub"))));
        session.write(QStringLiteral("sub/junk.tv6"), "not\r\na result\r\nfile\r\n");
        // A subfolder is used so that the path in the message, sub/junk.tv6, can be told from the
        // bare file name.
        form2->Dir1->setPath(session.path(QStringLiteral("sub")));
        clickName(form2->File1, QStringLiteral("junk.tv6"));
        QStringList text = session.lastMessage().split(QLatin1Char('\n'));
        QCOMPARE(text.value(0), Unreadable);
        QVERIFY2(text.value(1).startsWith(QStringLiteral("sub/junk.tv6: ")), qPrintable(session.lastMessage()));
        QVERIFY(allOneColour(form2->Picture2->image()));
        // Cleared so that the message read after Load cannot be the one left by the preview, which
        // has the same text.
        session.clearMessages();
        const double before = Module1().Record.ReferenceDose;
        click(form2->Command1);
        text = session.lastMessage().split(QLatin1Char('\n'));
        QCOMPARE(text.value(0), Unreadable);
        QVERIFY2(text.value(1).startsWith(QStringLiteral("sub/junk.tv6: ")), qPrintable(session.lastMessage()));
        // A Load that fails must leave the record as it was, so a bad file cannot cost the user
        // the result in memory.
        QCOMPARE(Module1().Record.ReferenceDose, before);
    }

    // Opened without a run, the window starts out browsing, with nothing selected. Load and Delete
    // each give one warning, hence the two messages at the end.
    void loadOrDeleteWithNothingSelectedAsksForASelection()
    {
        WindowSession session;
        click(session.form3->Command4);
        Form2* form2 = Form2Slot().peek();
        click(form2->Command1);
        QCOMPARE(session.lastMessage(), SelectFile);
        click(form2->Command6);
        QCOMPARE(session.lastMessage(), SelectFile);
        QCOMPARE(session.messages().size(), size_t(2));
    }

    // The record still belongs to the unsaved run. Were the clicked file's settings lines copied
    // into it, a later Save would store the run's doses under another file's conditions.
    void clickWhileANewResultIsHeldKeepsItsSettingsLines()
    {
        WindowSession session;
        QVERIFY(QFile::copy(QStringLiteral(EXCHANGE_FIXTURES "/saved_result.tv6"), session.path("other.tv6")));
        Form2* form2 = newResult(session);
        const auto held = Module1().Record.SettingsLines;
        clickName(form2->File1, QStringLiteral("other.tv6"));
        QVERIFY(Module1().Record.SettingsLines == held);
        QCOMPARE(Module1().Record.SettingsLines[9], std::string("被射体厚 = 5.0 [cm]"));
    }

    void previewAfterResetDoesNotChangeWhatSaveWrites()
    {
        WindowSession session;
        QVERIFY(QFile::copy(QStringLiteral(EXCHANGE_FIXTURES "/saved_result.tv6"), session.path("other.tv6")));
        Form2* form2 = newResult(session);
        click(form2->Command2);  // Reset: Save stays enabled with the run's result
        clickName(form2->File1, QStringLiteral("other.tv6"));
        QVERIFY(!allOneColour(form2->Picture2->image()));
        type(form2->Text2, QStringLiteral("run1"));
        click(form2->Command3);
        // Splitting at the line feed leaves a carriage return at the end of each piece, which is
        // why the line is trimmed before it is compared.
        const QList<QByteArray> lines = session.read(QStringLiteral("run1.tv6")).split('\n');
        QCOMPARE(QString::fromUtf8(Module1().Record.SettingsLines[9]), QStringLiteral("被射体厚 = 5.0 [cm]"));
        // The record keeps its lines in UTF-8 but the file is written in Shift_JIS, so the two
        // need different decoding before they can be compared with the same text.
        QStringDecoder shiftJis("Shift_JIS");
        QCOMPARE(QString(shiftJis(lines[9].trimmed())), QStringLiteral("被射体厚 = 5.0 [cm]"));  // not the other's 4.5
    }

    void deleteAsksAndOnYesEmptiesTheWindow()
    {
        WindowSession session;
        Form2* form2 = savedAs(session, QStringLiteral("run1"));
        clickName(form2->File1, QStringLiteral("run1.tv6"));
        // The answer has to be set before the click, since the question is asked and answered
        // while the click is handled. No comes first because the file must still be there for the
        // second attempt.
        session.yesNoAnswer = toolkit::MessageAnswer::No;
        click(form2->Command6);
        QCOMPARE(session.messages().back().kind, toolkit::MessageKind::YesNo);
        QCOMPARE(session.lastMessage(), QStringLiteral("  このファイルを削除しますか？　"));
        QVERIFY(session.exists(QStringLiteral("run1.tv6")));
        QCOMPARE(Module1().ResultShown, 1);
        session.yesNoAnswer = toolkit::MessageAnswer::Yes;
        click(form2->Command6);
        QVERIFY(!session.exists(QStringLiteral("run1.tv6")));
        QVERIFY(form2->File1->findItems(QStringLiteral("run1.tv6"), Qt::MatchExactly).isEmpty());
        QCOMPARE(Module1().ResultShown, 0);
        QCOMPARE(Module1().NewResultPending, 0);
        for (QLineEdit* box : {form2->Text1, form2->Text3, form2->Text7, form2->Text2})
            QVERIFY(box->text().isEmpty());
        // Deleting empties the window but leaves it browsing, so another file can be loaded
        // straight away.
        QVERIFY(form2->Command1->isEnabled());
        QVERIFY(allOneColour(form2->Picture1->image()));
        QVERIFY(!form2->Line4->isVisible());
    }

    void listsStartInTheWorkingDirectory()
    {
        WindowSession session;
        click(session.form3->Command4);
        // Canonical paths are compared because the same folder may be reached through a symbolic
        // link or written differently.
        QCOMPARE(QDir(Form2Slot().peek()->File1->path()).canonicalPath(),
                 QDir(session.path(QString())).canonicalPath());
        QCOMPARE(QDir(Form2Slot().peek()->Dir1->path()).canonicalPath(), QDir(session.path(QString())).canonicalPath());
    }
};

QTEST_MAIN(ResultFilesTest)
#include "tst_result_files.moc"
