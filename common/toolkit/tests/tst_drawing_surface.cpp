#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "toolkit/DrawingSurface.h"
#include "toolkit/Fonts.h"

using namespace toolkit;

// A 100 × 50 pixel surface without border.
static constexpr TwipsRect Place{0, 0, 1500, 750};

class DrawingSurfaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutions(); }

    void userCoordinatesMapToPixels_data()
    {
        QTest::addColumn<QRectF>("scale");  // left, top, width, height
        QTest::addColumn<QPointF>("user");
        QTest::addColumn<QPointF>("pixel");
        QTest::newRow("downward, corner") << QRectF(0, 0, 5250, 2500) << QPointF(0, 0) << QPointF(0, 0);
        QTest::newRow("downward, far corner") << QRectF(0, 0, 5250, 2500) << QPointF(5250, 2500) << QPointF(100, 50);
        QTest::newRow("downward, middle") << QRectF(0, 0, 5250, 2500) << QPointF(2625, 1250) << QPointF(50, 25);
        // y from 7000 at the top down to -500 at the bottom, x from -900.
        QTest::newRow("upward, top left") << QRectF(-900, 7000, 6000, -7500) << QPointF(-900, 7000) << QPointF(0, 0);
        QTest::newRow("upward, origin") << QRectF(-900, 7000, 6000, -7500) << QPointF(0, 0)
                                        << QPointF(15, 7000.0 / 7500 * 50);
        QTest::newRow("upward, bottom right")
            << QRectF(-900, 7000, 6000, -7500) << QPointF(5100, -500) << QPointF(100, 50);
    }
    void userCoordinatesMapToPixels()
    {
        QFETCH(QRectF, scale);
        QFETCH(QPointF, user);
        QFETCH(QPointF, pixel);
        DrawingSurface surface(nullptr, "Picture1", Place, false);
        surface.setScale(scale.x(), scale.y(), scale.width(), scale.height());
        QCOMPARE(surface.toPixels(user.x(), user.y()), pixel);
        const QPointF back = surface.toUser(pixel);
        QVERIFY(qAbs(back.x() - user.x()) < 1e-9 && qAbs(back.y() - user.y()) < 1e-9);
    }

    void borderShrinksTheInnerSurface()
    {
        DrawingSurface surface(nullptr, "Picture1", Place, true);
        QCOMPARE(surface.image().size(), QSize(96, 46));
    }

    void linesPointsAndThePen()
    {
        DrawingSurface surface(nullptr, "Picture1", Place, false);
        surface.setScale(0, 0, 100, 50);
        surface.setBackColour(Qt::white);
        surface.clear();
        surface.point(10, 10, Qt::red);
        QCOMPARE(surface.image().pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(surface.pen(), QPointF(10, 10));
        surface.lineTo(30, 10, Qt::blue);  // from the point just set
        QCOMPARE(surface.image().pixelColor(20, 10), QColor(Qt::blue));
        QCOMPARE(surface.pen(), QPointF(30, 10));
        surface.rectangle(50, 20, 70, 40, Qt::green);
        QCOMPARE(surface.image().pixelColor(60, 20), QColor(Qt::green));
        QCOMPARE(surface.image().pixelColor(50, 30), QColor(Qt::green));
        QCOMPARE(surface.image().pixelColor(60, 30), QColor(Qt::white));  // outline only
        surface.clear();
        QCOMPARE(surface.image().pixelColor(20, 10), QColor(Qt::white));
        QCOMPARE(surface.pen(), QPointF(0, 0));
    }

    void lineWidthWidensTheStroke()
    {
        DrawingSurface surface(nullptr, "Picture1", Place, false);
        surface.setScale(0, 0, 100, 50);
        surface.setLineWidth(3);
        surface.line(10, 25, 90, 25, Qt::black);
        QCOMPARE(surface.image().pixelColor(50, 24), QColor(Qt::black));
        QCOMPARE(surface.image().pixelColor(50, 26), QColor(Qt::black));
        QCOMPARE(surface.image().pixelColor(50, 28), QColor(Qt::white));
    }

    // Printed lines advance by the named font's line: 1 em for the MS fonts
    // (21 pixels at 15.75 points), 1.5 em for Meiryo, whatever the substitute's.
    void printedLinesAdvanceByTheNamedFont_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("advance");
        QTest::newRow("MS Gothic 15.75") << QStringLiteral("ＭＳ ゴシック") << 15.75 << 21.0;
        QTest::newRow("Meiryo 9.75") << QStringLiteral("メイリオ") << 9.75 << 19.5;
        QTest::newRow("Times New Roman 15.75")
            << QStringLiteral("Times New Roman") << 15.75
            << QFontMetricsF(namedFont(QStringLiteral("Liberation Serif"), 15.75)).height();
    }
    void printedLinesAdvanceByTheNamedFont()
    {
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(double, advance);
        DrawingSurface surface(nullptr, "Picture1", Place, false);
        surface.setScale(0, 0, 1500, 750);  // twips
        surface.setFont(namedFont(family, points));
        surface.printLine();
        surface.printLine(QStringLiteral("18 blanks"));
        QCOMPARE(surface.printPosition(), QPointF(0, 2 * advance * 15));
        surface.drawText(300, 150, QStringLiteral("x"));
        QCOMPARE(surface.printPosition(), QPointF(0, 150 + advance * 15));
    }

    void textIsDrawnBelowItsTopLeftCorner()
    {
        DrawingSurface surface(nullptr, "Picture1", Place, false);
        surface.setScale(0, 0, 100, 50);
        surface.setFont(namedFont(QStringLiteral("Times New Roman"), 15.75));
        surface.drawText(10, 10, QStringLiteral("HVL"));
        const QImage& img = surface.image();
        int top = -1, left = -1;
        for (int y = 0; y < img.height() && top < 0; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != QColor(Qt::white)) {
                    top = y;
                    break;
                }
        for (int x = 0; x < img.width() && left < 0; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y) != QColor(Qt::white)) {
                    left = x;
                    break;
                }
        QVERIFY2(top >= 10 && top <= 16, qPrintable(QString::number(top)));
        QVERIFY2(left >= 10 && left <= 12, qPrintable(QString::number(left)));
    }

    // With y growing upward the text still hangs below its point on screen,
    // and the next printed line lies lower, at a smaller y.
    void textOnAnUpwardScale()
    {
        DrawingSurface surface(nullptr, "Picture1", {0, 0, 1500, 1500}, false);  // 100 × 100 pixels
        surface.setScale(-900, 7000, 6000, -7500);
        surface.setFont(namedFont(QStringLiteral("Times New Roman"), 15.75));
        surface.drawText(0, 3000, QStringLiteral("Average"));
        const double advance = lineAdvancePixels(surface.font()) * 7500 / 100;
        QCOMPARE(surface.printPosition(), QPointF(-900, 3000 - advance));
        const int pointRow = int(surface.toPixels(0, 3000).y());
        int firstInk = -1;
        for (int y = 0; y < 100 && firstInk < 0; ++y)
            for (int x = 0; x < 100; ++x)
                if (surface.image().pixelColor(x, y) != QColor(Qt::white)) {
                    firstInk = y;
                    break;
                }
        QVERIFY2(firstInk >= pointRow && firstInk <= pointRow + 8, qPrintable(QString::number(firstInk)));
    }

    void savedBitmapIsTheImageWithoutLineElements()
    {
        DrawingSurface surface(nullptr, "Picture1", Place, false);
        surface.setScale(0, 0, 100, 50);
        surface.line(0, 40, 100, 40, Qt::red);
        auto* cursor = new LineElement(&surface, "Line1");
        cursor->setEnds(50, 0, 50, 50);
        cursor->setColour(Qt::blue);
        cursor->setWidth(2);
        QCOMPARE(surface.findChild<LineElement*>("Line1"), cursor);
        // On screen the line element lies over the drawing.
        QImage screen = surface.grab().toImage();
        QCOMPARE(screen.pixelColor(50, 20), QColor(Qt::blue));

        QTemporaryDir dir;
        const QString path = dir.filePath("graph.bmp");
        QVERIFY(surface.saveBitmap(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        auto le32 = [&](int at) {
            return quint32(uchar(bytes[at])) | quint32(uchar(bytes[at + 1])) << 8 |
                quint32(uchar(bytes[at + 2])) << 16 | quint32(uchar(bytes[at + 3])) << 24;
        };
        QCOMPARE(le32(18), 100u);  // width
        QCOMPARE(le32(22), 50u);   // height
        QCOMPARE(le32(30), 0u);    // BI_RGB: not compressed
        QImage saved(path);
        QCOMPARE(saved.pixelColor(50, 20), QColor(Qt::white));
        QCOMPARE(saved.pixelColor(20, 40), QColor(Qt::red));
    }

    void saveBitmapReportsAFolderThatDoesNotExist()
    {
        DrawingSurface surface(nullptr, "Picture1", Place, false);
        QString error;
        QVERIFY(!surface.saveBitmap(QStringLiteral("/nonexistent-folder/x.bmp"), &error));
        QVERIFY(!error.isEmpty());
    }

    void lineElementsHideAndDot()
    {
        DrawingSurface surface(nullptr, "Picture1", Place, false);
        surface.setScale(0, 0, 100, 50);
        LineElement line(&surface, "Line3");
        line.setEnds(20, 0, 20, 50);
        line.setColour(Qt::blue);
        line.setDotted(true);
        const QImage dotted = surface.grab().toImage();
        int blue = 0;
        for (int y = 0; y < 50; ++y)
            blue += dotted.pixelColor(20, y) == QColor(Qt::blue);
        QVERIFY2(blue > 10 && blue < 40, qPrintable(QString::number(blue)));
        line.setVisible(false);
        QCOMPARE(surface.grab().toImage().pixelColor(20, 0), QColor(Qt::white));
        line.setX(30);
        QCOMPARE(line.x1(), 30.0);
        QCOMPARE(line.x2(), 30.0);
        QCOMPARE(line.y2(), 50.0);
    }

    void mouseMovesArriveInUserCoordinates()
    {
        DrawingSurface surface(nullptr, "Picture3", Place, true);  // inner 96 × 46 at (2, 2)
        surface.setScale(-900, 7000, 9600, -4600);
        surface.show();
        QSignalSpy moves(&surface, &DrawingSurface::mouseMoved);
        QTest::mouseMove(&surface, QPoint(2 + 48, 2 + 23));
        QTRY_VERIFY(!moves.isEmpty());
        QCOMPARE(moves.last().at(0).toDouble(), -900 + 4800.0);
        QCOMPARE(moves.last().at(1).toDouble(), 7000 - 2300.0);
        surface.setPointer(Pointer::Crosshair);
        QCOMPARE(surface.cursor().shape(), Qt::CrossCursor);
        surface.setPointer(Pointer::Arrow);
        QCOMPARE(surface.cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(DrawingSurfaceTest)
#include "tst_drawing_surface.moc"
