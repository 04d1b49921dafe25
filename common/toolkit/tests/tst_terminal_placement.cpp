// The engine's terminal window beside the main menu: the side with more room, as many
// columns as it holds, never over the menu and within the screen.
#include <QtTest>

#include "toolkit/TerminalPlacement.h"

using namespace toolkit;

namespace {

const QSize Cell(10, 19);  // xterm's Liberation Mono, 12 points at 100 dots per inch

// The window as reckoned with a window manager's frame (8 pixels beside, 32 above).
QRect terminalFrame(const TerminalGeometry& g)
{
    return QRect(g.topLeft, QSize(g.columns * Cell.width() + 4 + 16, g.rows * Cell.height() + 4 + 40));
}

}  // namespace

class TerminalPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void opensBesideTheWindowNotOverIt_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("menu");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("toTheRight");
        QTest::addColumn<bool>("besideIt");  // false: below
        // The main menu (637 x 482 pixels) centred, as it opens.
        // 1600 - 1118 pixels to the right, less the gap and two frames (24): 45 cells of 10.
        QTest::newRow("1600 x 1200, centred")
            << QRect(0, 0, 1600, 1200) << QRect(481, 359, 637, 482) << 45 << true << true;
        QTest::newRow("1920 x 1080, centred")
            << QRect(0, 0, 1920, 1080) << QRect(641, 299, 637, 482) << 61 << true << true;
        QTest::newRow("moved to the left edge")
            << QRect(0, 0, 1920, 1080) << QRect(0, 100, 637, 482) << 100 << true << true;
        QTest::newRow("moved to the right edge")
            << QRect(0, 0, 1920, 1080) << QRect(1283, 100, 637, 482) << 100 << false << true;
        QTest::newRow("a panel at the left")
            << QRect(64, 0, 1856, 1080) << QRect(1000, 300, 637, 482) << 90 << false << true;
        // 29 columns at either side, 11 rows below.
        QTest::newRow("1280 x 1024: below")
            << QRect(0, 0, 1280, 1024) << QRect(321, 271, 637, 482) << 100 << true << false;
    }
    void opensBesideTheWindowNotOverIt()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, menu);
        QFETCH(int, columns);
        QFETCH(bool, toTheRight);
        QFETCH(bool, besideIt);
        const TerminalGeometry g = terminalBeside(menu, screen, Cell);
        const QRect terminal = terminalFrame(g);
        QCOMPARE(g.columns, columns);
        QVERIFY2(!terminal.intersects(menu), qPrintable(xtermGeometry(g)));
        QVERIFY2(screen.contains(terminal) || !besideIt, qPrintable(xtermGeometry(g)));
        if (besideIt) {
            QCOMPARE(terminal.left() > menu.right(), toTheRight);
            QCOMPARE(g.topLeft.y(), menu.top());  // at the menu's height
            QCOMPARE(g.rows, 30);
        } else {
            QVERIFY(terminal.top() > menu.bottom());
            QCOMPARE(g.rows, 11);
        }
    }

    // Where the screen leaves no room beside, below or above, the terminal covers the
    // menu's title box at the top, not its step and results buttons.
    void aScreenTooSmallGivesTheMenusTopAway()
    {
        const QRect menu(193, 143, 637, 482);
        const TerminalGeometry g = terminalBeside(menu, QRect(0, 0, 1024, 768), Cell);
        QCOMPARE(g.topLeft.y(), 0);
        QCOMPARE(g.rows, 8);
        QVERIFY(terminalFrame(g).bottom() < menu.top() + 2130 / 15);  // above the first step heading
    }

    void theGeometryIsXtermsOption()
    {
        QCOMPARE(xtermGeometry({46, 30, QPoint(1127, 359)}), QStringLiteral("46x30+1127+359"));
    }
};

QTEST_MAIN(TerminalPlacementTest)
#include "tst_terminal_placement.moc"
