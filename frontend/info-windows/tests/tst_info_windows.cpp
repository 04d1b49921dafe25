#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "info_windows/Form10.h"
#include "info_windows/Form11.h"
#include "info_windows/Form8.h"
#include "info_windows/Form9.h"
#include "info_windows/InfoWindows.h"
#include "ink.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Fonts.h"

namespace {

std::unique_ptr<toolkit::Window> makeForm(int number)
{
    switch (number) {
    case 8:
        return std::make_unique<frontend::Form8>();
    case 9:
        return std::make_unique<frontend::Form9>();
    case 10:
        return std::make_unique<frontend::Form10>();
    default:
        return std::make_unique<frontend::Form11>();
    }
}

// The glyphs of a label's text where the label draws them (top-aligned
// lines), in the window's coordinates.
QRect glyphBox(const QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const QRect inside = label->contentsRect();
    QRect text = metrics.boundingRect(inside, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
                                      label->text());
    // The line box of the substitute fonts is taller than their glyphs.
    text.adjust(0, metrics.ascent() - metrics.capHeight(), 0, -metrics.descent());
    return QRect(label->mapTo(label->window(), text.topLeft()), text.size());
}

// A rectangle of a diagram's own units (see DiagramPen) in pixels of its picture.
QRect pixelsOf(const toolkit::DrawingSurface& diagram, double left, double top, double right, double bottom)
{
    return QRectF(diagram.toPixels(left, top), diagram.toPixels(right, bottom)).toAlignedRect();
}

// The blank rows between consecutive runs of ink rows inside `area`, top to bottom (a
// label may leave blank rows inside itself: only the first and last gaps face a line).
std::vector<int> rowGaps(const QImage& image, const QRect& area)
{
    const auto runs = inkRowRuns(image, area);
    std::vector<int> gaps;
    for (size_t i = 1; i < runs.size(); ++i)
        gaps.push_back(runs[i].first - runs[i - 1].second - 1);
    return gaps;
}

}  // namespace

class InfoWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { toolkit::installFontSubstitutions(); }

    void captionsAndSizes_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");  // twips / 15
        QTest::newRow("Form8") << 8 << QStringLiteral(" Data Tables calculated by Tolvan_V6") << QSize(1362, 649);
        QTest::newRow("Form9") << 9 << QStringLiteral("　Tolvan_V6 の計算方法") << QSize(1142, 737);
        QTest::newRow("Form10") << 10 << QStringLiteral("ファントム組成表") << QSize(689, 549);
        QTest::newRow("Form11") << 11 << QStringLiteral("空気カーマ測定点") << QSize(307, 511);
    }
    void captionsAndSizes()
    {
        QFETCH(int, form);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        auto window = makeForm(form);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->size(), size);
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(!(window->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
        QVERIFY(window->windowFlags().testFlag(Qt::Tool));  // no task-bar entry
    }

    // No text is cut off by its label or its window, and no two texts overlap.
    void textsFitAndDoNotOverlap_data()
    {
        QTest::addColumn<int>("form");
        for (int form = 8; form <= 11; ++form)
            QTest::newRow(qPrintable(QStringLiteral("Form%1").arg(form))) << form;
    }
    void textsFitAndDoNotOverlap()
    {
        QFETCH(int, form);
        auto window = makeForm(form);
        std::vector<std::pair<QString, QRect>> texts;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            const QRect box = glyphBox(label);
            const QRect shown(label->mapTo(window.get(), QPoint(0, 0)), label->size());
            QVERIFY2(shown.contains(box), qPrintable(label->text() + " is cut off by its label"));
            QVERIFY2(window->rect().contains(box), qPrintable(label->text() + " leaves the window"));
            texts.emplace_back(label->text(), box);
        }
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            const QFontMetrics metrics(button->font());
            QVERIFY2(metrics.horizontalAdvance(button->text()) + (qobject_cast<const QRadioButton*>(button) ? 24 : 8) <=
                         button->width(),
                     qPrintable(button->text() + " is cut off"));
        }
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!texts[i].second.intersects(texts[j].second),
                         qPrintable(texts[i].first + " overlaps " + texts[j].first));
    }

    void diagramsAreDrawn_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("pictures");
        QTest::newRow("Form9") << 9 << 4;
        QTest::newRow("Form11") << 11 << 1;
    }
    void diagramsAreDrawn()
    {
        QFETCH(int, form);
        QFETCH(int, pictures);
        auto window = makeForm(form);
        const auto surfaces = window->findChildren<toolkit::DrawingSurface*>();
        QCOMPARE(int(surfaces.size()), pictures);
        for (const toolkit::DrawingSurface* surface : surfaces) {
            const QImage& image = surface->image();
            QVERIFY(hasInk(image, image.rect()));
            // Nothing drawn runs off the edge of its picture.
            QVERIFY(!hasInk(image, QRect(0, 0, image.width(), 2)));
            QVERIFY(!hasInk(image, QRect(0, image.height() - 2, image.width(), 2)));
        }
    }

    // The labels that stand close to a diagram's lines keep at least four blank pixels (a
    // third of their size) from them, in the calculation-method window where the diagrams are
    // smallest.
    void diagramLabelsKeepClearOfTheirLines()
    {
        frontend::Form9 form;
        auto diagram = [&form](const char* name) { return form.findChild<toolkit::DrawingSurface*>(name); };
        const toolkit::DrawingSurface* geometry = diagram("Picture2");
        const toolkit::DrawingSurface* regions = diagram("Picture3");
        const toolkit::DrawingSurface* averagePdd = diagram("Picture4");
        constexpr int MinimumGap = 4;

        // "撮影台" between the phantom's thick lower edge and the table's lower edge: the first
        // and the last run of rows under the label are the edges.
        const std::vector<int> table = rowGaps(regions->image(), pixelsOf(*regions, 150, 198, 180, 228));
        QVERIFY(table.size() >= 2);
        for (int gap : {table.front(), table.back()})
            QVERIFY2(gap >= MinimumGap, qPrintable(QStringLiteral("撮影台: %1 blank rows to an edge").arg(gap)));

        // "照射野 15 cm × 15 cm" between the two blue beam lines, above the field's arrow (the
        // last run of rows).
        const QRect field = pixelsOf(*geometry, 72, 152, 216, 176);
        QVERIFY(hasInk(geometry->image(), field));
        const int beamGap = clearance(geometry->image(), field, InkColour::Black, InkColour::Blue);
        QVERIFY2(beamGap >= MinimumGap, qPrintable(QStringLiteral("照射野: %1 pixels from the beam").arg(beamGap)));
        const std::vector<int> arrow = rowGaps(geometry->image(), pixelsOf(*geometry, 100, 152, 160, 183));
        QVERIFY(!arrow.empty());
        QVERIFY2(arrow.back() >= MinimumGap,
                 qPrintable(QStringLiteral("照射野: %1 rows above the arrow").arg(arrow.back())));

        // "乳腺割合 50%" in the plot's upper right corner, left of the red dashed line at 46 mm,
        // below the frame (the first run of rows).
        const QRect fraction = pixelsOf(*averagePdd, 150, 30, 294, 52);
        QVERIFY(hasInk(averagePdd->image(), fraction));
        for (InkColour line : {InkColour::Red, InkColour::Blue}) {
            const int gap = clearance(averagePdd->image(), fraction, InkColour::Black, line);
            QVERIFY2(gap >= MinimumGap, qPrintable(QStringLiteral("乳腺割合 50%: %1 pixels from a line").arg(gap)));
        }
        const std::vector<int> frame = rowGaps(averagePdd->image(), pixelsOf(*averagePdd, 200, 26, 270, 52));
        QVERIFY(!frame.empty());
        QVERIFY2(frame.front() >= MinimumGap,
                 qPrintable(QStringLiteral("乳腺割合 50%: %1 rows below the frame").arg(frame.front())));
    }

    void compositionTableHoldsEveryValue()
    {
        frontend::Form10 form;
        QStringList cells;
        for (const QLabel* label : form.findChildren<toolkit::DrawingSurface*>().front()->findChildren<QLabel*>())
            cells << label->text();
        // A few values typed from the table of Hammerstein's compositions.
        for (const char* value : {"0.9301", "0.619", "0.251", "0.9819", "0.464", "1.0400", "0.184", "0.677"})
            QVERIFY2(cells.contains(QString::fromLatin1(value)), value);
        QCOMPARE(cells.size(), 10 + 11 * 7);  // ten heads, eleven rows of seven
    }

    void closeButtonsHideTheirWindowAndKeepIt_data()
    {
        QTest::addColumn<int>("form");
        for (int form = 9; form <= 11; ++form)
            QTest::newRow(qPrintable(QStringLiteral("Form%1").arg(form))) << form;
    }
    void closeButtonsHideTheirWindowAndKeepIt()
    {
        QFETCH(int, form);
        auto show = form == 9 ? frontend::showForm9 : form == 10 ? frontend::showForm10 : frontend::showForm11;
        auto peek = [form]() -> toolkit::Window* {
            if (form == 9)
                return frontend::form9Slot().peek();
            if (form == 10)
                return frontend::form10Slot().peek();
            return frontend::form11Slot().peek();
        };
        show();
        toolkit::Window* window = peek();
        QVERIFY(window && window->isVisible());
        auto* close = window->findChild<QPushButton*>("Command1");
        QCOMPARE(close->text(), QStringLiteral("閉じる"));
        close->click();
        QVERIFY(!window->isVisible());
        show();
        QCOMPARE(peek(), window);
        // Closed by its close box, it is discarded and made anew when next shown.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!peek());
        show();
        QVERIFY(peek() && peek()->isVisible());
        peek()->hideWindow();
    }
};

QTEST_MAIN(InfoWindowsTest)
#include "tst_info_windows.moc"
