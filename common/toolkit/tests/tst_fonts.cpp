/*
 * Checks font substitution, font sizes, line spacing and the 16-colour palette, mostly with data
 * tables: each _data slot fills the rows that the slot of the same name fetches by column name.
 * The substitutions are installed once before the first test, and the results depend on the
 * substitute fonts being present on the machine.
 */
#include <QFontInfo>
#include <QtTest>

#include "toolkit/Colours.h"
#include "toolkit/Fonts.h"

using namespace toolkit;

class FontsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutions(); }

    void namedFontsResolveToInstalledOnes_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("installed");
        QTest::newRow("Meiryo") << QStringLiteral("メイリオ") << QStringLiteral("Noto Sans CJK JP");
        QTest::newRow("MS P Gothic") << QStringLiteral("ＭＳ Ｐゴシック") << QStringLiteral("Noto Sans CJK JP");
        QTest::newRow("MS Gothic") << QStringLiteral("ＭＳ ゴシック") << QStringLiteral("Noto Sans Mono CJK JP");
        QTest::newRow("HG Maru Gothic") << QStringLiteral("HG丸ｺﾞｼｯｸM-PRO") << QStringLiteral("MotoyaLMaru");
        QTest::newRow("Times New Roman") << QStringLiteral("Times New Roman") << QStringLiteral("Liberation Serif");
    }
    void namedFontsResolveToInstalledOnes()
    {
        QFETCH(QString, named);
        QFETCH(QString, installed);
        const QFont font = namedFont(named, 12);
        // The font keeps the name it was asked for; only QFontInfo tells which installed family it
        // resolves to. Checking both shows that the substitution happens at lookup and not by
        // renaming the font.
        QCOMPARE(font.family(), named);
        QCOMPARE(QFontInfo(font).family(), installed);
    }

    void sizesArePixelsAt96DotsPerInch_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("pixels");
        // Pixels are points * 96 / 72, so 9.75 * 4 / 3 = 13. The sizes in the table all come out
        // as whole pixels, which leaves rounding out of the test.
        QTest::newRow("9.75") << 9.75 << 13;
        QTest::newRow("11.25") << 11.25 << 15;
        QTest::newRow("12") << 12.0 << 16;
        QTest::newRow("15.75") << 15.75 << 21;
        QTest::newRow("20.25") << 20.25 << 27;
    }
    void sizesArePixelsAt96DotsPerInch()
    {
        QFETCH(double, points);
        QFETCH(int, pixels);
        QCOMPARE(namedFont(QStringLiteral("メイリオ"), points).pixelSize(), pixels);
    }

    // The substitute for MS Gothic is taller than 1 em; printed lines still
    // advance 1 em, as the label grids expect.
    void japaneseLinesAdvanceOneEm()
    {
        const QFont gothic = namedFont(QStringLiteral("ＭＳ ゴシック"), 15.75);
        // 15.75 points are 21 pixels, so the font's own line height is more than 4 pixels over 1
        // em. Spacing lines by it would drift further from the grid with each line.
        QVERIFY(QFontMetricsF(gothic).height() > 25);
        QCOMPARE(lineAdvancePixels(gothic), 21.0);
    }

    void paletteColours_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0 black") << 0 << QColor(0, 0, 0);
        QTest::newRow("2 green") << 2 << QColor(0, 128, 0);
        QTest::newRow("8 dark grey") << 8 << QColor(128, 128, 128);
        QTest::newRow("9 light blue") << 9 << QColor(0, 0, 255);
        QTest::newRow("12 light red") << 12 << QColor(255, 0, 0);
        QTest::newRow("15 white") << 15 << QColor(255, 255, 255);
        // The first number past the end falls back to black instead of reading beyond the table.
        QTest::newRow("16 outside") << 16 << QColor(0, 0, 0);
    }
    void paletteColours()
    {
        QFETCH(int, number);
        QFETCH(QColor, colour);
        QCOMPARE(paletteColour(number), colour);
    }
};

QTEST_MAIN(FontsTest)
#include "tst_fonts.moc"
