/*
 * Starts real shell scripts through startProgram, windowed and console, and checks the file
 * helpers replaceFile and deleteFileIgnoringFailure. The temporary folder is made the current one
 * around each test, because programs are started by bare name from the working directory. Started
 * programs run on their own, so the tests learn of their progress by polling the files they write.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "toolkit/FilesAndClock.h"
#include "toolkit/ProgramStart.h"

using namespace toolkit;

// Programs are small shell scripts in a temporary working directory.
class ProgramStartTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString oldFolder_;

    // Writes a script of the given body and, unless told otherwise, makes it executable for its
    // owner. The close comes first so that the whole text is on disk before anything can start it.
    void script(const QString& name, const QByteArray& body, bool executable = true)
    {
        QFile file(dir_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    QByteArray contents(const QString& name)
    {
        QFile file(dir_.filePath(name));
        // A file that is not there yet reads as empty, which lets the polling checks call this
        // before the program has written anything.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        oldFolder_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
    }
    // Runs after each test, failed ones included, so the working directory never stays inside the
    // temporary folder.
    void cleanup() { QDir::setCurrent(oldFolder_); }

    void aMissingOrNonExecutableProgramIsReported_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << false;
        QTest::newRow("not executable") << true;
    }
    void aMissingOrNonExecutableProgramIsReported()
    {
        QFETCH(bool, present);
        // Both rows must fail alike: with no file at all, and with a file that lacks the execute
        // permission.
        if (present)
            script("Pelrin-ZEV6", "exit 0\n", false);
        QString error;
        QVERIFY(!startProgram("Pelrin-ZEV6", ProgramKind::Windowed, &error));
        QVERIFY(error.contains("Pelrin-ZEV6"));
    }

    void aWindowedProgramRunsInTheWorkingDirectoryWithoutWaiting()
    {
        // The one-second sleep leaves time to see that startProgram returned before the program
        // wrote its file.
        script("windowed", "sleep 1; pwd > started.txt\n");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(startProgram("windowed", ProgramKind::Windowed));
        QVERIFY(!QFile::exists(dir_.filePath("started.txt")));  // it has not waited for the program
        // The shell creates started.txt before pwd writes to it, so existence is not enough; the
        // closing newline shows that the line is complete.
        QTRY_VERIFY_WITH_TIMEOUT(contents("started.txt").endsWith('\n'), 10000);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which pwd could report differently.
        QCOMPARE(QDir(QString::fromUtf8(contents("started.txt")).trimmed()).canonicalPath(),
                 QDir(dir_.path()).canonicalPath());
    }

    // Offscreen there is no display for a terminal window: the console program
    // runs detached with its output in a log beside it.
    void aConsoleProgramWithoutTerminalLogsBesideItself()
    {
        // "done" appears only if read returns, so a program that asks for input must not be left
        // waiting when there is no terminal to type in.
        script("console", "echo 開始時刻; read answer; echo done\n");
        QVERIFY(startProgram("console", ProgramKind::Console));
        QTRY_VERIFY_WITH_TIMEOUT(contents("console.log").contains("done"), 10000);
        QVERIFY(QString::fromUtf8(contents("console.log")).contains(QStringLiteral("開始時刻")));
    }

    void filesAreReplacedWholeAndDeletedQuietly()
    {
        const QString path = dir_.filePath("B_SPCTL.dat");
        QVERIFY(replaceFile(path, "first\r\n"));
        // The second call must overwrite the existing file, leaving neither the old text nor an
        // appended one; the bytes, line ends included, are kept as given.
        QVERIFY(replaceFile(path, "second\r\n"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second\r\n"));
        file.close();
        deleteFileIgnoringFailure(path);
        QVERIFY(!QFile::exists(path));
        deleteFileIgnoringFailure(path);  // already gone: nothing happens
        QString error;
        // A missing folder is not created: the call returns false and fills in the error text.
        QVERIFY(!replaceFile(dir_.filePath("no-such-folder/x.txt"), "x", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(today(), QDate::currentDate());
    }
};

QTEST_MAIN(ProgramStartTest)
#include "tst_program_start.moc"
