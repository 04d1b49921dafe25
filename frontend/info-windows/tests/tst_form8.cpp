/*
 * Clicks the options and buttons of Form8 and judges the outcome mostly from the pixels of its
 * picture. The form finds the table files by bare name in the current directory, so init moves to
 * a temporary folder and removes old tables, and a test puts its files there before it clicks. The
 * picture's image holds only the printed text; its rules and heads show up in a grab of the
 * widget. The last three tests work on the shared form slots instead of a form of their own.
 */
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QtTest>

#include "info_windows/Form11.h"
#include "info_windows/Form8.h"
#include "info_windows/InfoWindows.h"
#include "ink.h"
#include "toolkit/Fonts.h"
#include "toolkit/MessageBox.h"

using frontend::Form8;

namespace {

constexpr int Twips = 15;  // per pixel of the table picture
// 315 twips are 21 pixels, the line advance that the font test below expects.
constexpr int LineTwips = 315;

// The vertical rules of the grid right of the glandular heads, black and
// grey, and the right edge of the picture, in twips.
constexpr int CellEdges[] = {2723, 3840, 4902, 6000, 7081, 8160, 9259, 10320, 11400, 12480, 13560, 14640, 15795};
// The horizontal rules around each thickness group, in twips.
constexpr int GroupEdges[] = {1320, 3000, 4560, 6120, 7875};

// A failed QVERIFY returns from this helper only: the test counts as failed, but its body runs on.
// The bytes reach the disk when `file` goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Pixel band of the printed text line `line` (0 = first line of the file).
QRect lineBand(const QImage& image, int line)
{
    const int top = (Form8::EmptyLinesAbove + line) * LineTwips / Twips;
    return QRect(0, top, image.width(), LineTwips / Twips);
}

bool isBlank(const QImage& image)
{
    return !hasInk(image, image.rect());
}

}  // namespace

// QtTest runs the private slots as tests, with init and cleanup around each data row; a slot
// ending in _data supplies the rows for its namesake.
class Form8Test : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, so that the forms they build get the substituted fonts.
    void initTestCase() { toolkit::installFontSubstitutions(); }

    void init()
    {
        QVERIFY(workDir.isValid());
        QVERIFY(QDir::setCurrent(workDir.path()));
        // The folder is shared by all tests, so a table left by an earlier one would otherwise be
        // read here.
        for (int option = 1; option <= 4; ++option)
            QFile::remove(Form8::tableFileName(option));
    }
    // Steps out of the folder so that it can be deleted at the end; Windows refuses to remove a
    // current directory.
    void cleanup() { QDir::setCurrent(QDir::tempPath()); }

    void tableFontHasHalfWidthDigitsAndOneEmLines()
    {
        Form8 form;
        const QFont font = form.picture()->font();
        QCOMPARE(font.pixelSize(), 21);
        // Measuring 99 digits together exposes a small error in each: the total of 1039.5 pixels
        // may be off by 2, about 0.02 per digit.
        QVERIFY(qAbs(QFontMetricsF(font).horizontalAdvance(QString(99, '0')) - 99 * 10.5) < 2.0);
        QCOMPARE(toolkit::lineAdvancePixels(font), 21.0);
    }

    // Every number of every table stands in its own cell: between the rules
    // left and right of its head, in the rows of its thickness group.
    void numbersStandUnderTheirHeads_data()
    {
        QTest::addColumn<int>("option");
        for (int option = 1; option <= 4; ++option)
            QTest::newRow(qPrintable(Form8::tableFileName(option))) << option;
    }
    void numbersStandUnderTheirHeads()
    {
        QFETCH(int, option);
        const QString file = Form8::tableFileName(option);
        // QFile::copy does not overwrite, so it relies on init having removed the file.
        QVERIFY(QFile::copy(QStringLiteral(FIXTURE_TABLE_DIR "/") + file, file));
        Form8 form;
        toolkit::ScopedMessageAnswerer answerer;
        form.option(option)->click();
        QVERIFY(answerer.requests().empty());
        const QImage& image = form.picture()->image();

        // The strip covers x 0 to 182, which takes in the first rule at 181 and one pixel beyond
        // it.
        QVERIFY2(!hasInk(image, QRect(0, 0, CellEdges[0] / Twips + 2, image.height())),
                 "ink left of the first number column");
        for (int group = 0; group < 4; ++group) {
            for (int row = 0; row < 4; ++row) {
                const QRect band = lineBand(image, group * 5 + row);
                const QRect ink = inkBox(image, band);
                // A band without ink gives a null box whose top is 0, so it fails here too.
                QVERIFY2(ink.top() > GroupEdges[group] / Twips && ink.bottom() < GroupEdges[group + 1] / Twips,
                         qPrintable(QStringLiteral("row %1 of group %2 crosses a rule").arg(row).arg(group)));
                for (int cell = 0; cell + 1 < int(std::size(CellEdges)); ++cell) {
                    // Cell 0 runs from pixel 181 to 256: ink is needed somewhere in x 183 to 254,
                    // and none may stand in 180 to 182, around its left rule.
                    const int left = CellEdges[cell] / Twips, right = CellEdges[cell + 1] / Twips;
                    QVERIFY2(
                        hasInk(image, QRect(left + 2, band.top(), right - left - 3, band.height())),
                        qPrintable(
                            QStringLiteral("no number in cell %1, group %2, row %3").arg(cell).arg(group).arg(row)));
                    QVERIFY2(!hasInk(image, QRect(left - 1, band.top(), 3, band.height())),
                             qPrintable(QStringLiteral("a number touches the rule at %1 twips").arg(CellEdges[cell])));
                }
            }
        }
        // The rule at 1320 twips is pixel row 88, so rows 87 to 89 must be blank.
        for (int rule : {1320, 3000, 4560, 6120})
            QVERIFY2(!hasInk(image, QRect(0, rule / Twips - 1, image.width(), 3)),
                     qPrintable(QStringLiteral("a number touches the rule at y %1 twips").arg(rule)));
    }

    // The grid as shown: the table's printed text, its rules and its heads keep clear of each
    // other, measured on the picture as drawn on screen.
    void gridStandsClearOfItsText()
    {
        QVERIFY(QFile::copy(QStringLiteral(FIXTURE_TABLE_DIR "/MoMo.data"), "MoMo.data"));
        Form8 form;
        form.option(1)->click();
        toolkit::DrawingSurface* picture = form.picture();
        const QImage shown = picture->grab().toImage();
        const QImage& printed = picture->image();
        // The grab includes the widget's frame and the image does not; this is the shift from
        // image to grab coordinates, used both across and down.
        const int border = (picture->width() - printed.width()) / 2;

        // The right-hand rule closes the table at the picture's edge.
        for (int y = 0; y < printed.height(); ++y)
            QVERIFY2(qGray(shown.pixel(border + printed.width() - 1, y + border)) < 128,
                     qPrintable(QStringLiteral("no right-hand rule at row %1").arg(y)));

        // "乳腺線量" keeps clear of the grey rule at the right of its column.
        int maximumHeads = 0;
        for (const QLabel* label : picture->findChildren<QLabel*>()) {
            if (label->text() != QStringLiteral("乳腺線量"))
                continue;
            ++maximumHeads;
            const int ruleX = label->x() + 960 / Twips;  // the grey rule stands 960 twips right of the head
            // Counts the blank pixels strictly between text and rule: ink ending 60 pixels right
            // of the label's x gives 64 - 60 - 1 = 3, just enough.
            const int gap = ruleX - inkBox(shown, label->geometry()).right() - 1;
            QVERIFY2(
                gap >= 3,
                qPrintable(QStringLiteral("乳腺線量 at x %1: %2 pixels from the grey rule").arg(label->x()).arg(gap)));
        }
        // Without this count the loop would pass even if no label matched.
        QCOMPARE(maximumHeads, 6);

        // Each glandular head stands on the baseline of its row: the digits of both end on
        // the same pixel row.
        std::vector<const QLabel*> glandularHeads;
        // The heads are picked by their x position, the one thing that sets their column apart
        // here.
        for (const QLabel* label : picture->findChildren<QLabel*>())
            if (label->x() == border + 1800 / Twips)
                glandularHeads.push_back(label);
        // findChildren does not order labels by position, and the index below needs them from top
        // to bottom.
        std::sort(glandularHeads.begin(), glandularHeads.end(),
                  [](const QLabel* a, const QLabel* b) { return a->y() < b->y(); });
        // Must hold before the loop indexes up to 15.
        QCOMPARE(int(glandularHeads.size()), 16);
        for (int group = 0; group < 4; ++group)
            for (int row = 0; row < 4; ++row) {
                const QLabel* head = glandularHeads[size_t(4 * group + row)];
                QCOMPARE(head->text(), QString::number(10 + 20 * row));
                const int headBottom = inkBox(shown, head->geometry()).bottom();
                const int rowBottom = inkBox(printed, lineBand(printed, 5 * group + row)).bottom() + border;
                QVERIFY2(qAbs(headBottom - rowBottom) <= 1,
                         qPrintable(QStringLiteral("the %1 % head of group %2 ends %3 pixels below its row")
                                        .arg(head->text())
                                        .arg(group + 1)
                                        .arg(headBottom - rowBottom)));
            }
    }

    void optionSwitchReplacesTheWholeTable()
    {
        // The first table is far longer than the second, so any row left over from it would make
        // the images differ.
        writeFile("MoMo.data", QByteArray("1.111 2.222 3.333\r\n").repeated(19));
        writeFile("MoRh.data", "9.999\r\n");
        Form8 switched, alone;
        switched.option(1)->click();
        switched.option(2)->click();
        alone.option(2)->click();
        QCOMPARE(switched.picture()->image(), alone.picture()->image());
        // Rules out that the two images are equal only because both are blank.
        QVERIFY(!isBlank(alone.picture()->image()));
    }

    void emptyFileShowsOnlyTheGrid()
    {
        writeFile("W-Rh.data", QByteArray());
        Form8 form;
        // Counted before the click, to show that loading a table adds or removes no label.
        const auto gridLabels = form.picture()->findChildren<QLabel*>().size();
        toolkit::ScopedMessageAnswerer answerer;
        form.option(3)->click();
        QVERIFY(answerer.requests().empty());
        QVERIFY(isBlank(form.picture()->image()));
        QCOMPARE(form.picture()->findChildren<QLabel*>().size(), gridLabels);
        QVERIFY(gridLabels > 0);
    }

    void missingOrUnreadableFileWarnsNamingIt_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("missing") << false;
        QTest::newRow("a folder in its place") << true;
    }
    void missingOrUnreadableFileWarnsNamingIt()
    {
        QFETCH(bool, asFolder);
        if (asFolder)
            QVERIFY(QDir().mkdir("W-Al.data"));
        writeFile("MoMo.data", "1.000\r\n");
        Form8 form;
        // Prints a table first, so that the blank picture checked at the end proves it was
        // cleared.
        form.option(1)->click();
        // Made after the first click, so that it records only the requests of option 4.
        toolkit::ScopedMessageAnswerer answerer;
        form.option(4)->click();
        QCOMPARE(answerer.requests().size(), size_t(1));
        QCOMPARE(answerer.requests().front().kind, toolkit::MessageKind::Exclamation);
        QVERIFY(answerer.requests().front().text.contains("W-Al.data"));
        QVERIFY(isBlank(form.picture()->image()));  // the earlier table is gone too
        // QFile::remove in init does not delete folders, so this one is taken away here.
        if (asFolder)
            QDir().rmdir("W-Al.data");
    }

    void longerFileContinuesBelowTheGrid()
    {
        QByteArray bytes;
        for (int line = 0; line < 25; ++line)
            bytes += "8.888\r\n";
        writeFile("MoMo.data", bytes);
        Form8 form;
        form.option(1)->click();
        const QImage& image = form.picture()->image();
        // The 20th line is the first below the grid's last row; it is printed
        // behind the same 18 blanks as the others.
        const QRect twentieth = inkBox(image, lineBand(image, 19));
        QVERIFY(!twentieth.isNull());
        // Blanks are about 10.5 pixels wide, so 18 of them put the text near x 189, within 180 to
        // 198.
        QVERIFY(twentieth.left() >= Form8::LeadingBlanks * 10 && twentieth.left() <= Form8::LeadingBlanks * 11);
        // After 25 lines the print position stands at the start of the next one.
        QCOMPARE(form.picture()->printPosition().y(), double((Form8::EmptyLinesAbove + 25) * LineTwips));
    }

    void openingFromTheMainMenuStartsWithNoOptionAndAnEmptyTable()
    {
        writeFile("MoRh.data", "1.234\r\n");
        frontend::showForm8();
        // The pointer is kept across the close button and the second showForm8, to compare the
        // slot's form with it.
        Form8* form = frontend::form8Slot().get();
        form->option(2)->click();
        QVERIFY(!isBlank(form->picture()->image()));
        form->closeButton()->click();
        QVERIFY(!form->isVisible());
        frontend::showForm8();
        QCOMPARE(frontend::form8Slot().get(), form);  // hidden, not discarded
        QVERIFY(form->isVisible());
        for (int option = 1; option <= 4; ++option)
            QVERIFY(!form->option(option)->isChecked());
        QVERIFY(isBlank(form->picture()->image()));
        // Hides the shared form again, since the tests after this one use the same slot.
        form->hideWindow();
    }

    void measuringPointButtonShowsForm11AndCloseHidesBoth()
    {
        frontend::showForm8();
        Form8* form = frontend::form8Slot().get();
        form->measuringPointButton()->click();
        // peek gives null where there is no window, so the next check also catches a click that
        // made none.
        frontend::Form11* form11 = frontend::form11Slot().peek();
        QVERIFY(form11 && form11->isVisible());
        form->closeButton()->click();
        QVERIFY(!form11->isVisible());
        QVERIFY(!form->isVisible());
        // The same object is still in the slot, so Form11 was hidden and not discarded.
        QCOMPARE(frontend::form11Slot().peek(), form11);
    }

    void closingTheTablesWindowByItsCloseBoxHidesForm11Too()
    {
        frontend::showForm8();
        Form8* form = frontend::form8Slot().get();
        form->measuringPointButton()->click();
        frontend::Form11* form11 = frontend::form11Slot().peek();
        QVERIFY(form11 && form11->isVisible());
        form->close();
        QVERIFY(!form11->isVisible());
        // The deletion is only posted by close(); with no event loop running it must be delivered
        // by hand. `form` must not be used after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frontend::form8Slot().exists());
    }

private:
    QTemporaryDir workDir;
};

// Q_OBJECT in a source file needs the generated moc file included at its end.
QTEST_MAIN(Form8Test)
#include "tst_form8.moc"
