// DrawPddGraph on the graph's own surface: grid, frame, the curves in their colours
// with zero bins joined over, the average line, and the scale.
#include <QtTest>

#include "PddGraph.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Fonts.h"

using namespace frontend;

namespace {

const QColor Red(255, 0, 0), Blue(0, 0, 255), Teal(0, 128, 128), Grey(180, 180, 180), White(255, 255, 255);

// True when `colour` is on a pixel within one pixel of the user point.
bool near(const toolkit::DrawingSurface& s, double x, double y, const QColor& colour)
{
    const QPointF p = s.toPixels(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q(int(std::floor(p.x())) + dx, int(std::floor(p.y())) + dy);
            if (s.image().rect().contains(q) && s.image().pixelColor(q) == colour)
                return true;
        }
    return false;
}

}  // namespace

class PddGraphTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { toolkit::installFontSubstitutions(); }

    void drawsTheRecord()
    {
        toolkit::DrawingSurface surface(nullptr, QStringLiteral("Picture1"), {0, 0, 9135, 8415}, true);
        surface.setBackColour(Qt::white);
        surface.setFont(toolkit::namedFont(QStringLiteral("Times New Roman"), 20.25));
        SetPddGraphScale(surface);
        QCOMPARE(surface.image().size(), QSize(605, 557));
        QCOMPARE(surface.toPixels(-900, 7000), QPointF(0, 0));
        QCOMPARE(surface.toPixels(5100, -500), QPointF(605, 557));

        ResultRecord r;
        // Central area: total PDD 10 % everywhere except a gap of zero bins 20 ... 29.
        for (int bin = 1; bin <= 50; ++bin)
            r.Pdd(2, 0, bin) = (bin >= 20 && bin <= 29) ? 0.0 : 0.1;
        // Nipple side: scatter 1 % up to 30 mm, nothing beyond.
        for (int bin = 1; bin <= 30; ++bin)
            r.Pdd(3, 2, bin) = 0.01;
        r.MeanPddRatio = 0.5;
        DrawPddGraph(surface, r);

        const double tenPercent = 1000 * std::log(100.0), onePercent = 1000 * std::log(10.0);
        QVERIFY(near(surface, 1000, tenPercent, Blue));
        QVERIFY(near(surface, 2450, tenPercent, Blue));  // the zero bins are joined over
        QVERIFY(near(surface, 1000, onePercent, Teal));
        QVERIFY(!near(surface, 3500, onePercent, Teal));             // nothing beyond the last non-zero bin
        QVERIFY(near(surface, 1000, 1000 * std::log(500.0), Red));   // the average line at 50 %
        QVERIFY(near(surface, 2200, 5500, Grey));                    // a vertical grid line
        QVERIFY(near(surface, 2450, 1000 * std::log(200.0), Grey));  // a horizontal one (20 %)
        QVERIFY(near(surface, 2450, 0, Qt::black));                  // the frame's bottom
        QVERIFY(near(surface, 5000, 3000, Qt::black));               // and its right side
        QVERIFY(near(surface, 2450, 5500, White));
        QVERIFY(near(surface, 1500, 1300, Red));  // the legend
        QVERIFY(near(surface, 1500, 900, Blue));
        QVERIFY(near(surface, 1500, 500, Teal));
    }

    void noAverageLineWithoutARatio()
    {
        toolkit::DrawingSurface surface(nullptr, QStringLiteral("Picture1"), {0, 0, 9135, 8415}, true);
        SetPddGraphScale(surface);
        ResultRecord r;  // everything 0: no curve, no average line, but grid and frame
        DrawPddGraph(surface, r);
        for (double y : {1000.0, 3000.0, 6000.0})
            QVERIFY(!near(surface, 2450, y, Red));
        QVERIFY(near(surface, 2200, 5500, Grey));
    }
};

QTEST_MAIN(PddGraphTest)
#include "tst_pdd_graph.moc"
