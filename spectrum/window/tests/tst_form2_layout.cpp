// Captions of the spectrum window against the fields they stand beside, measured on the
// glyphs as drawn offscreen.
#include <QtTest>

#include "SpectrumWindowSession.h"

using pelrin::testing::Session;

namespace {

// The glyphs a label draws, in its window's coordinates.
QRect inkOf(QWidget* label)
{
    const QImage image = label->grab().toImage();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 128 && qGray(pixel) < 128)
                box |= QRect(x, y, 1, 1);
        }
    return box.translated(label->mapTo(label->window(), QPoint(0, 0)));
}

double middle(int top, int bottom)
{
    return (top + bottom) / 2.0;
}

}  // namespace

class Form2LayoutTest : public QObject {
    Q_OBJECT
private slots:
    // The degree signs beside the two angle fields stand on the fields' middle line.
    void unitsStandLevelWithTheirFields_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("field");
        QTest::newRow("target angle") << "LabelTargetAngleUnit"
                                      << "Text5";
        QTest::newRow("tube tilt") << "LabelTubeTiltUnit"
                                   << "Text3";
    }
    void unitsStandLevelWithTheirFields()
    {
        QFETCH(QString, unit);
        QFETCH(QString, field);
        Session session;
        pelrin::Form2* form = session.open();
        const QRect glyphs = inkOf(form->findChild<QWidget*>(unit));
        const QRect box = form->findChild<QWidget*>(field)->geometry();
        const double offset = middle(glyphs.top(), glyphs.bottom()) - middle(box.top(), box.bottom());
        QVERIFY2(
            qAbs(offset) <= 1.0,
            qPrintable(QStringLiteral("%1 stands %2 pixels below the middle of %3").arg(unit).arg(offset).arg(field)));
    }

    // "(ポリカーボネート)" under "圧迫板厚" keeps clear of the plate-thickness field.
    void polycarbonateCaptionKeepsClearOfItsField()
    {
        Session session;
        pelrin::Form2* form = session.open();
        const QRect glyphs = inkOf(form->findChild<QWidget*>("LabelPolycarbonate"));
        const QRect box = form->Text13->geometry();
        const int across = box.left() - glyphs.right() - 1;
        const int below = glyphs.top() - box.bottom() - 1;
        QVERIFY2(std::max(across, below) >= 4,
                 qPrintable(QStringLiteral("%1 pixels beside, %2 below the field").arg(across).arg(below)));
    }
};

QTEST_MAIN(Form2LayoutTest)
#include "tst_form2_layout.moc"
