/*
 * Tests Window, WindowSlot and key previewing through a small sample window that counts its
 * creations, destructions and unloads. A slot creates its window on demand and forgets it when it
 * is closed, while hiding keeps it; other tests build windows directly. Keys pass through the
 * window's keyDown first and then reach the focused control. Tests that follow the focus wait for
 * the window system to activate each window before they go on.
 */
#include <QLineEdit>
#include <QtTest>

#include "toolkit/Controls.h"
#include "toolkit/Program.h"
#include "toolkit/Window.h"

using namespace toolkit;

// A window whose load event puts a default into its text box and records the
// key codes it previews.
class SampleWindow : public Window {
public:
    explicit SampleWindow(bool startWindow = false)
        : Window({.caption = "  Sample",
                  .widthTwips = 4500,
                  .heightTwips = 3000,
                  .background = QColor(224, 224, 224),
                  .keyPreview = true,
                  .startWindow = startWindow})
    {
        // The window is the text box's parent and deletes it, so the pointer is valid only as long
        // as the window.
        text = new TextBox(this, "Text1", {240, 240, 1500, 330});
        ++created;
    }
    ~SampleWindow() override { ++destroyed; }
    void load() override { text->setText("default"); }
    bool keyDown(int keyCode) override
    {
        keys.push_back(keyCode);
        // Taken at preview time, so a test can tell whether the box had already handled the key.
        textWhenPreviewed = text->text();
        // Returning false lets the key go on to the focused control.
        return false;
    }
    void unload() override { ++unloaded; }

    TextBox* text;
    std::vector<int> keys;
    QString textWhenPreviewed;
    // Shared by all instances and by all tests in the run; a test that counts must set them to
    // zero first.
    static inline int created = 0, destroyed = 0, unloaded = 0;
};

// WindowSlot creates its window without arguments, so the start window flag needs a type of its
// own.
class StartWindow : public SampleWindow {
public:
    StartWindow() : SampleWindow(true) { }
};

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void sizeAndCaptionComeFromTheLayout()
    {
        SampleWindow window;
        // Layout sizes are in twips, 15 to the pixel: 4500 / 15 = 300 and 3000 / 15 = 200. The
        // text box follows the same rule, 240 / 15 = 16 and 330 / 15 = 22.
        QCOMPARE(window.size(), QSize(300, 200));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QCOMPARE(window.windowTitle(), QStringLiteral("  Sample"));
        QCOMPARE(window.text->geometry(), QRect(16, 16, 100, 22));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    void toolWindowHasNoTaskBarEntry()
    {
        Window tool({.caption = "  Angles", .widthTwips = 5835, .heightTwips = 6120, .taskBarEntry = false});
        QCOMPARE(tool.windowType(), Qt::Tool);
    }

    void hiddenKeepsItsContentsClosedIsCreatedAnew()
    {
        SampleWindow::created = SampleWindow::destroyed = SampleWindow::unloaded = 0;
        WindowSlot<SampleWindow> slot;
        slot.get()->showWindow();
        slot.get()->text->setText("typed");
        slot.get()->hideWindow();
        slot.get()->showWindow();
        // Had showing again run load once more, the box would be back at "default".
        QCOMPARE(slot.get()->text->text(), QStringLiteral("typed"));
        QCOMPARE(SampleWindow::created, 1);

        slot.get()->close();  // the close box
        QCOMPARE(SampleWindow::unloaded, 1);
        // The closed window is deleted later from the event loop, so the slot empties only after
        // events have run.
        QTRY_VERIFY(!slot.exists());
        QCOMPARE(SampleWindow::destroyed, 1);
        // This get creates a second window, and its load has run although it was never shown.
        QCOMPARE(slot.get()->text->text(), QStringLiteral("default"));
        QCOMPARE(SampleWindow::created, 2);
        // The second window was not closed, so nothing else has deleted it.
        delete slot.get();
    }

    void closingTheStartWindowEndsTheProgram()
    {
        std::vector<int> statuses;
        // Takes the place of ending the process, which would stop the test run; it only records
        // the exit status.
        ScopedProgramEnder ender([&](int status) { statuses.push_back(status); });
        WindowSlot<StartWindow> slot;
        slot.get()->showWindow();
        slot.get()->close();
        QVERIFY(programEnded());
        QCOMPARE(statuses, std::vector<int>{0});
    }

    // Hiding the active window gives the focus back to the window it was shown from, not to
    // whichever window the window manager picks.
    void hidingGivesTheFocusBackToTheWindowItWasShownFrom()
    {
        SampleWindow main, table, diagram;
        main.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        table.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(&table));
        // Shown while table is active, so table is the window that diagram would give the focus
        // back to at this point.
        diagram.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(&diagram));
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        diagram.hideWindow();  // not the active window: the focus stays where it is
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Shown again, now from main, and this replaces table as the window to return to.
        diagram.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(&diagram));
        diagram.hideWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Activating is not showing: table still returns to main, the window it was first shown
        // from.
        table.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&table));
        table.hideWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
    }

    void showCentresTheWindowOnce()
    {
        SampleWindow window;
        window.showWindow();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Two pixels, both axes together, allow for halves lost in rounding the centre.
        QVERIFY((window.geometry().center() - screen.center()).manhattanLength() <= 2);
        window.move(10, 10);
        window.hideWindow();
        window.showWindow();
        // A window shown again stays where the user moved it; only the first showing centres it.
        QCOMPARE(window.pos(), QPoint(10, 10));
    }

    void keysReachTheWindowBeforeTheFocusedControl()
    {
        SampleWindow window;
        // Called by hand because the window is built directly and not through a slot; the text
        // checked below starts from "default".
        window.load();
        window.showWindow();
        window.text->setFocus();
        QTest::keyClick(window.text, Qt::Key_A);
        QTest::keyClick(window.text, Qt::Key_Right);
        // Right does nothing at the end of "defaulta"; Left puts the caret before the "a", which
        // is why the "b" typed later gives "defaultba".
        QTest::keyClick(window.text, Qt::Key_Left);
        QCOMPARE(window.keys, (std::vector<int>{65, 39, 37}));
        QCOMPARE(window.text->text(), QStringLiteral("defaulta"));  // the box got its keys
        window.keys.clear();
        QTest::keyClick(window.text, Qt::Key_B);
        QCOMPARE(window.textWhenPreviewed, QStringLiteral("defaulta"));  // seen before the box typed "b"
        QCOMPARE(window.text->text(), QStringLiteral("defaultba"));
    }

    // A key that the focused control ignores travels on to its parents; the
    // window still sees it once.
    void anIgnoredKeyIsPreviewedOnce()
    {
        SampleWindow window;
        window.showWindow();
        auto* button = new CommandButton(&window, "Command1", "OK", {240, 900, 1200, 400});
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Left);
        // One entry and not two, although the key passes the window both on its way to the button
        // and again as the button's parent.
        QCOMPARE(window.keys, std::vector<int>{37});
    }

    void keyCodes_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("code");
        QTest::newRow("left") << int(Qt::Key_Left) << 37;
        QTest::newRow("up") << int(Qt::Key_Up) << 38;
        QTest::newRow("right") << int(Qt::Key_Right) << 39;
        QTest::newRow("down") << int(Qt::Key_Down) << 40;
        QTest::newRow("enter") << int(Qt::Key_Return) << 13;
        QTest::newRow("Z") << int(Qt::Key_Z) << 90;
        QTest::newRow("7") << int(Qt::Key_7) << 55;
        // A key without a code gives 0. Letters and digits use their upper-case character codes,
        // so Z is 90 and 7 is 55.
        QTest::newRow("F1") << int(Qt::Key_F1) << 0;
    }
    void keyCodes()
    {
        QFETCH(int, qtKey);
        QFETCH(int, code);
        QCOMPARE(keyCodeOf(qtKey), code);
    }
};

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
