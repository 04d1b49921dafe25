// The crosshair read-out of the spectrum graph: pointer position to energy
// bin, the frame edges, the arrow keys and their limits.
#include <QtTest>

#include "SpectrumWindowSession.h"
#include "tolvan/format/number_pattern.hpp"

using pelrin::Form2;
using pelrin::testing::Session;

namespace {

// Builds the text Text7 should show for a bin: its value in the reference column as a percentage
// of ReferenceMaximum, with three decimals. A bin at the maximum gives "100.000", an empty one
// "0.000".
QString fluenceText(const Form2& form, int bin)
{
    const auto& s = form.module().Spectrum;
    return QString::fromStdString(
        tolvan::format::FormatNumber(100 * s.SpectrumTable[1][bin] / s.ReferenceMaximum, "##0.000"));
}

// Expected height of the horizontal line. Y grows downwards: zero lies on the axis at 2100 and the
// maximum at 100, so a bin at half the maximum gives 2100 - 1000 = 1100.
double fluenceY(const Form2& form, int bin)
{
    const auto& s = form.module().Spectrum;
    return 2100 - 2000 * s.SpectrumTable[1][bin] / s.ReferenceMaximum;
}

// Sends the key to the text field Text1, not to the graph, so each test that uses it also shows
// that the read-out hears arrows pressed while another widget receives them.
void pressKey(Form2* form, Qt::Key key)
{
    QTest::keyClick(form->Text1, key);
}

}  // namespace

// Each test function, and each data row, gets its own session and its own first run from init(),
// so no crosshair or bin carries over and ReadoutBin starts at 0.
class Form2ReadoutTest : public QObject {
    Q_OBJECT
private:
    Session* session_ = nullptr;
    // Obtained from session_->open() in init(); cleanup() deletes the session only.
    Form2* form_ = nullptr;

private slots:
    void init()
    {
        session_ = new Session;
        form_ = session_->open();
        // The crosshair needs a computed spectrum, so every test starts after one run; Command7
        // being enabled is taken as the sign that it went through.
        QTest::mouseClick(form_->Command1, Qt::LeftButton);
        QVERIFY(form_->Command7->isEnabled());
    }
    void cleanup() { delete session_; }

    // The read-out boxes only show what the graph answers: typing leaves them as they are.
    void theReadoutBoxesAreReadOnly()
    {
        // Puts text into both boxes first, since an empty box would prove nothing.
        form_->graph().MouseMoved(2000, 1000);
        for (QLineEdit* box : {static_cast<QLineEdit*>(form_->Text6), static_cast<QLineEdit*>(form_->Text7)}) {
            const QString shown = box->text();
            QVERIFY(!shown.isEmpty());
            box->setFocus();
            QTest::keyClick(box, Qt::Key_End);
            // Two characters and one Backspace leave a net change in an editable box: "10.0" would
            // turn into "10.01". Typing one character and deleting it again would go unnoticed.
            QTest::keyClicks(box, QStringLiteral("12"));
            QTest::keyClick(box, Qt::Key_Backspace);
            QCOMPARE(box->text(), shown);
        }
    }

    // The frame spans 1000 to 5000 across and 100 to 2100 down, with 200 bins of 20 units and 0.2
    // keV each. A bin owns its right end but not its left: 1020 is still bin 1, while 1020.5 is
    // bin 2. Points exactly on any of the four edges count as outside.
    void pointerToBin_data()
    {
        QTest::addColumn<double>("X");
        QTest::addColumn<double>("Y");
        QTest::addColumn<int>("bin");  // 0: outside, crosshair hidden
        QTest::addColumn<QString>("energy");
        QTest::newRow("just inside the left edge") << 1001.0 << 1000.0 << 1 << "0.2";
        QTest::newRow("first bin's right end") << 1020.0 << 1000.0 << 1 << "0.2";
        QTest::newRow("just past it") << 1020.5 << 1000.0 << 2 << "0.4";
        QTest::newRow("10 keV") << 2000.0 << 1000.0 << 50 << "10.0";
        QTest::newRow("just inside the right edge") << 4999.0 << 1000.0 << 200 << "40.0";
        QTest::newRow("on the left edge") << 1000.0 << 1000.0 << 0 << "";
        QTest::newRow("on the right edge") << 5000.0 << 1000.0 << 0 << "";
        QTest::newRow("on the top edge") << 2000.0 << 100.0 << 0 << "";
        QTest::newRow("on the bottom edge") << 2000.0 << 2100.0 << 0 << "";
        QTest::newRow("left of the frame") << 500.0 << 1000.0 << 0 << "";
        QTest::newRow("below the frame") << 2000.0 << 2300.0 << 0 << "";
    }
    void pointerToBin()
    {
        QFETCH(double, X);
        QFETCH(double, Y);
        QFETCH(int, bin);
        QFETCH(QString, energy);
        form_->graph().MouseMoved(3000, 1000);  // inside first, so that leaving shows
        form_->graph().MouseMoved(X, Y);
        QCOMPARE(form_->Line6->isVisible(), bin > 0);
        QCOMPARE(form_->Line7->isVisible(), bin > 0);
        QCOMPARE(form_->module().ReadoutActive, bin > 0 ? 1 : 0);
        QCOMPARE(form_->Text6->text(), energy);
        // Outside, both boxes are empty. ReadoutBin is not compared here because it keeps its last
        // value, 100 from the first movement.
        if (bin == 0) {
            QCOMPARE(form_->Text7->text(), QString());
            return;
        }
        QCOMPARE(form_->module().ReadoutBin, bin);
        QCOMPARE(form_->Text7->text(), fluenceText(*form_, bin));
        // The vertical line stands at the right end of the bin, not under the pointer: a pointer
        // at 1001 gives bin 1 and a line at 1020.
        QCOMPARE(form_->Line6->x1(), 1000.0 + 20 * bin);
        QCOMPARE(form_->Line6->y1(), 100.0);
        QCOMPARE(form_->Line6->y2(), 2100.0);
        QCOMPARE(form_->Line7->y1(), fluenceY(*form_, bin));
        QCOMPARE(form_->Line7->x1(), 1000.0);
        QCOMPARE(form_->Line7->x2(), 5000.0);
    }

    // Bin 1 (0.2 keV) is empty in every column: the line lies on the axis.
    void binOneReadsZero()
    {
        form_->graph().MouseMoved(1001, 1000);
        QCOMPARE(form_->Text7->text(), QStringLiteral("0.000"));
        QCOMPARE(form_->Line7->y1(), 2100.0);
    }

    // The reference column reaches 100 % at its maximum.
    void theMaximumReadsOneHundred()
    {
        const auto& column = form_->module().Spectrum.SpectrumTable[1];
        // Searches bins 2 to 150, so the test relies on the reference maximum lying there, up to
        // 30 keV. If several bins tie, the first is taken, and any of them would read 100 %.
        int top = 2;
        for (int i = 2; i <= 150; ++i)
            if (column[i] > column[top])
                top = i;
        // Aims at the middle of the bin, 10 units before its right end: bin 88 would be pointed at
        // with 2750.
        form_->graph().MouseMoved(1000 + 20 * top - 10, 1000);
        QCOMPARE(form_->Text7->text(), QStringLiteral("100.000"));
        QCOMPARE(form_->Line7->y1(), 100.0);
    }

    // A real pointer movement over the drawing area, through its pixels.
    void aPointerMovementDrivesTheReadout()
    {
        // X = 2005 lies just past the end of bin 50 and so in bin 51, which reads 10.2 keV. The
        // widget's pixels are shifted by two in each direction against those of the drawing, hence
        // the added point.
        const QPointF pixel = form_->Picture3->toPixels(2000 + 5, 1000);
        QTest::mouseMove(form_->Picture3, (pixel + QPointF(2, 2)).toPoint());
        QTRY_COMPARE(form_->Text6->text(), QStringLiteral("10.2"));
        QVERIFY(form_->Line6->isVisible());
    }

    // An arrow moves one bin from where the pointer left the crosshair and stops at bins 1 and 200
    // without wrapping round. Any other key, here Up, must leave the bin alone.
    void arrowsStepBinByBinWithinLimits_data()
    {
        QTest::addColumn<double>("X");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("bin");
        QTest::addColumn<QString>("energy");
        QTest::newRow("right from bin 1") << 1001.0 << int(Qt::Key_Right) << 2 << "0.4";
        QTest::newRow("left at bin 1") << 1001.0 << int(Qt::Key_Left) << 1 << "0.2";
        QTest::newRow("left from bin 200") << 4999.0 << int(Qt::Key_Left) << 199 << "39.8";
        QTest::newRow("right at bin 200") << 4999.0 << int(Qt::Key_Right) << 200 << "40.0";
        QTest::newRow("another key") << 2000.0 << int(Qt::Key_Up) << 50 << "10.0";
    }
    void arrowsStepBinByBinWithinLimits()
    {
        QFETCH(double, X);
        QFETCH(int, key);
        QFETCH(int, bin);
        QFETCH(QString, energy);
        form_->graph().MouseMoved(X, 1000);
        pressKey(form_, Qt::Key(key));
        QCOMPARE(form_->module().ReadoutBin, bin);
        QCOMPARE(form_->Text6->text(), energy);
        QCOMPARE(form_->Line6->x1(), 1000.0 + 20 * bin);
        QCOMPARE(form_->Text7->text(), fluenceText(*form_, bin));
    }

    // ReadoutActive, not a stored bin, decides whether arrows count. After the pointer has left,
    // bin 100 is still remembered, yet Left must not turn it into 99 or fill the boxes again.
    void arrowsDoNothingUntilThePointerWasInside()
    {
        pressKey(form_, Qt::Key_Right);
        QCOMPARE(form_->module().ReadoutBin, 0);
        QCOMPARE(form_->Text6->text(), QString());
        QVERIFY(!form_->Line6->isVisible());
        form_->graph().MouseMoved(3000, 1000);
        form_->graph().MouseMoved(500, 1000);  // out again
        pressKey(form_, Qt::Key_Left);
        QCOMPARE(form_->module().ReadoutBin, 100);
        QCOMPARE(form_->Text6->text(), QString());
    }

    // Another run hides the crosshair and ends the read-out; the bin is kept.
    void anotherRunResetsTheReadout()
    {
        form_->graph().MouseMoved(3000, 1000);
        QTest::mouseClick(form_->Command1, Qt::LeftButton);
        QVERIFY(!form_->Line6->isVisible());
        QCOMPARE(form_->Text6->text(), QString());
        QCOMPARE(form_->module().ReadoutActive, 0);
        QCOMPARE(form_->module().ReadoutBin, 100);
        // With the read-out still active this press would give 101.
        pressKey(form_, Qt::Key_Right);
        QCOMPARE(form_->module().ReadoutBin, 100);
    }

    // The read-out must not swallow the key: one press of Left both steps bin 100 to 99 and moves
    // the text cursor from 2 to 1.
    void arrowKeysStillReachTheFocusedField()
    {
        form_->Text1->setFocus();
        form_->Text1->setCursorPosition(2);
        form_->graph().MouseMoved(3000, 1000);
        pressKey(form_, Qt::Key_Left);
        QCOMPARE(form_->module().ReadoutBin, 99);
        QCOMPARE(form_->Text1->cursorPosition(), 1);
    }

    // Focus on X-ray Spectrum after a run: arrows along the buttons would reach the target
    // options and select tungsten.
    void arrowKeysStepTheReadoutWithoutMovingAlongTheButtons()
    {
        form_->Command1->setFocus();
        form_->graph().MouseMoved(3000, 1000);
        // Each press goes to whatever has the focus at that moment, so a focus that slipped to a
        // neighbouring button would receive the remaining keys. Eight presses from bin 100 must
        // end at 108.
        for (int press = 0; press < 8; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(form_->module().ReadoutBin, 108);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->Command1));
        QVERIFY(form_->Option1->isChecked());
        QCOMPARE(form_->module().TargetKind, tolvan::spectrum::TargetMaterial::Molybdenum);
    }

    // The crosshair lies over the picture as separate lines: the stored image stays white at a
    // point on the vertical line, while a grab of the widget shows black there. The point must be
    // one that no curve or label covers, or the first colour check fails.
    void theCrosshairIsNotPartOfTheDrawing()
    {
        form_->graph().MouseMoved(3010, 1000);  // bin 101: the vertical line at x = 3020
        QVERIFY(form_->Line6->isVisible());
        const QPointF at = form_->Picture3->toPixels(3020, 1600);
        QCOMPARE(form_->Picture3->image().pixelColor(at.toPoint()), QColor(Qt::white));
        QCOMPARE(form_->Picture3->grab().toImage().pixelColor((at + QPointF(2, 2)).toPoint()), QColor(Qt::black));
    }
};

QTEST_MAIN(Form2ReadoutTest)
#include "tst_form2_readout.moc"
