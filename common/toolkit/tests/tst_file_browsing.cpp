/*
 * Exercises the drive, folder and file lists against a real temporary folder holding two .tv6
 * names in different case, a .bmp and a subfolder with one more .tv6. The first tests drive a
 * FileList alone, by path, pattern, mouse and keys, and watch its nameClicked signal. The last one
 * joins the three lists with linkFileBrowsing and emits their signals, so that a change of drive
 * passes to the folders and from there to the files. The folder is filled once and shared, so a
 * test that adds a file must take it away again.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "toolkit/FileBrowsing.h"

using namespace toolkit;

class FileBrowsingTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    // Creates an empty file; the parent folder must exist already, which is why initTestCase makes
    // "saved" first. A failing QVERIFY leaves only this helper, not the test that called it.
    void touch(const QString& relative)
    {
        QFile file(dir_.filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir(dir_.path()).mkpath("saved"));
        touch("a.tv6");
        touch("B.TV6");
        touch("graph.bmp");
        touch("saved/old.tv6");
    }

    void fileListShowsOnlyMatchingNames()
    {
        QWidget window;
        FileList files(&window, "File1", {0, 0, 3000, 3000}, "*.tv6");
        files.setPath(dir_.path());
        QStringList names;
        for (int i = 0; i < files.count(); ++i)
            names << files.item(i)->text();
        // The pattern matches without regard to case, and so does the order: a case-sensitive sort
        // would put "B.TV6" before "a.tv6".
        QCOMPARE(names, (QStringList{"a.tv6", "B.TV6"}));
        files.setPattern("*.bmp");
        QCOMPARE(files.count(), 1);
        // The new pattern fills the list again but selects nothing, even with a single name left.
        QCOMPARE(files.selectedName(), QString());
    }

    void clickAndRefreshKeepTheSelection()
    {
        QWidget window;
        FileList files(&window, "File1", {0, 0, 3000, 3000}, "*.tv6");
        files.setPath(dir_.path());
        window.show();
        QSignalSpy clicks(&files, &FileList::nameClicked);
        const QRect first = files.visualItemRect(files.item(0));
        // Item views take mouse events on their viewport, and visualItemRect is in viewport
        // coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.first().first().toString(), QStringLiteral("a.tv6"));
        QCOMPARE(files.selectedName(), QStringLiteral("a.tv6"));
        // The new name shows up only once refresh reads the folder again; the selection has to be
        // found again by name in the new contents.
        touch("c.tv6");
        files.refresh();
        QCOMPARE(files.count(), 3);
        QCOMPARE(files.selectedName(), QStringLiteral("a.tv6"));
        // Later tests count on exactly two .tv6 names in the shared folder.
        QFile::remove(dir_.filePath("c.tv6"));
    }

    // A selection moved by the keys or by a drag is the user's choice as much as a click;
    // one the program makes (a refresh) is not announced.
    void keysAndDragsAnnounceTheNameTheSelectionMovedTo()
    {
        QWidget window;
        FileList files(&window, "File1", {0, 0, 3000, 3000}, "*.tv6");
        files.setPath(dir_.path());
        window.show();
        QSignalSpy chosen(&files, &FileList::nameClicked);
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, files.visualItemRect(files.item(0)).center());
        QTest::keyClick(&files, Qt::Key_Down);
        QCOMPARE(files.selectedName(), QStringLiteral("B.TV6"));
        QTest::keyClick(&files, Qt::Key_Down);  // already the last name: nothing moves
        files.refresh();
        // Item 1 is "B.TV6", already selected, so the press announces nothing; the move onto item
        // 0 does, and the release there adds nothing. With the click and the first Down that makes
        // three announcements.
        QTest::mousePress(files.viewport(), Qt::LeftButton, {}, files.visualItemRect(files.item(1)).center());
        QTest::mouseMove(files.viewport(), files.visualItemRect(files.item(0)).center());
        QTest::mouseRelease(files.viewport(), Qt::LeftButton, {}, files.visualItemRect(files.item(0)).center());
        QStringList names;
        for (const QList<QVariant>& call : chosen)
            names << call.first().toString();
        QCOMPARE(names, (QStringList{"a.tv6", "B.TV6", "a.tv6"}));
    }

    void aFolderChangeSetsTheFileList()
    {
        QWidget window;
        DriveList drives(&window, "Drive1", {0, 0, 3000, 330});
        FolderList folders(&window, "Dir1", {0, 400, 3000, 2000});
        FileList files(&window, "File1", {0, 2500, 3000, 2000}, "*.tv6");
        linkFileBrowsing(&drives, &folders, &files, dir_.path());
        // Linking also sets the starting folder: all three lists are filled before any signal is
        // emitted.
        QCOMPARE(folders.path(), QDir(dir_.path()).absolutePath());
        QCOMPARE(files.count(), 2);
        QVERIFY(!drives.drive().isEmpty());

        const auto saved = folders.findItems("saved", Qt::MatchExactly);
        QCOMPARE(saved.size(), 1);
        // Emitting the signal directly takes the place of a double click or Enter, whose effect
        // depends on the desktop's style.
        emit folders.itemActivated(saved.first());
        QCOMPARE(files.path(), QDir(dir_.filePath("saved")).absolutePath());
        QCOMPARE(files.count(), 1);

        // Looked up only now because the folder list was filled anew on entering "saved"; item
        // pointers from before the change must not be kept.
        const auto up = folders.findItems("..", Qt::MatchExactly);
        QCOMPARE(up.size(), 1);
        emit folders.itemActivated(up.first());
        QCOMPARE(files.path(), QDir(dir_.path()).absolutePath());

        emit drives.driveChanged(QStringLiteral("/"));
        QCOMPARE(folders.path(), QStringLiteral("/"));
        QCOMPARE(files.path(), QStringLiteral("/"));
        QVERIFY(folders.findItems("..", Qt::MatchExactly).isEmpty());  // nothing above the root
    }
};

QTEST_MAIN(FileBrowsingTest)
#include "tst_file_browsing.moc"
