// Renders the information windows and their diagrams to PNG files, for a
// look at them:  render_info_windows OUT_DIR [TABLE_DIR]
// Form8 is shown once per option, with the table files of TABLE_DIR (the
// test fixtures by default) as its working directory.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <cstdio>

#include "info_windows/AveragePddDiagram.h"
#include "info_windows/Form10.h"
#include "info_windows/Form11.h"
#include "info_windows/Form8.h"
#include "info_windows/Form9.h"
#include "info_windows/GeometryDiagram.h"
#include "info_windows/InfoWindows.h"
#include "info_windows/MeasuringPointDiagram.h"
#include "info_windows/RegionsDiagram.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Fonts.h"
#include "toolkit/MessageBox.h"
#include "toolkit/WindowPicture.h"

namespace {

// The name comes without its extension; the result tells whether the picture was written.
bool save(QWidget* window, const QDir& out, const QString& name)
{
    return toolkit::saveWindowPicture(window, out.filePath(name + QStringLiteral(".png")));
}

// Twice-magnified parts of a window, to check alignment pixel by pixel.
void saveMagnified(QWidget* window, const QRect& part, const QDir& out, const QString& name)
{
    const QImage image = window->grab(part).toImage();
    const QString path = out.filePath(name + QStringLiteral(".png"));
    // Fast transformation repeats pixels without smoothing, so each one becomes a sharp 2 × 2
    // block: a part of 540 × 330 gives an image of 1080 × 660. A failed save is printed and the
    // run goes on.
    const bool saved = image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
}

void renderDiagrams(const QDir& out)
{
    struct Diagram {
        const char* name;
        void (*draw)(toolkit::DrawingSurface&);
    };
    const Diagram diagrams[] = {{"diagram_geometry", frontend::drawGeometryDiagram},
                                {"diagram_measuring_point", frontend::drawMeasuringPointDiagram},
                                {"diagram_regions", frontend::drawRegionsDiagram},
                                {"diagram_average_pdd", frontend::drawAveragePddDiagram}};
    for (const Diagram& diagram : diagrams) {
        // Twice the size the windows give them, to see the details.
        toolkit::DrawingSurface surface(nullptr, "Picture1", {0, 0, 640 * 15, 600 * 15}, false);
        // The surface has no parent and lives for one pass of the loop, so it must be drawn and
        // saved before the pass ends.
        diagram.draw(surface);
        save(&surface, out, QString::fromLatin1(diagram.name));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
    // offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::installFontSubstitutions();
    // Made absolute here because setCurrent() below changes the working directory. Started in
    // /work with "out", the pictures still go to /work/out and not into the table folder.
    const QDir out(QDir::current().absoluteFilePath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")));
    out.mkpath(QStringLiteral("."));
    const QString tables = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(FIXTURE_TABLE_DIR);

    renderDiagrams(out);
    // Has to outlive the option clicks, since the warnings it collects are printed after the loop.
    toolkit::ScopedMessageAnswerer answerer;  // a missing table file warns without a box
    // Form8 looks for its table files in the working directory, so this comes before any option is
    // clicked. Without the folder the run ends with code 1, the diagrams having been drawn
    // already.
    if (!QDir::setCurrent(tables)) {
        std::fprintf(stderr, "no table folder %s\n", qPrintable(tables));
        return 1;
    }
    frontend::showForm8();
    // The slot hands back the window just shown, so the pictures below are of that same instance;
    // the first is taken before any option is selected.
    frontend::Form8* form8 = frontend::form8Slot().get();
    save(form8, out, QStringLiteral("form8_empty"));
    for (int option = 1; option <= 4; ++option) {
        // A real click sends the option through the same path as a user's choice.
        form8->option(option)->click();
        // Keeps the part before the first dot, so MoMo.data gives form8_MoMo.png.
        const QString name = frontend::Form8::tableFileName(option).section(QLatin1Char('.'), 0, 0);
        save(form8, out, QStringLiteral("form8_") + name);
        // The label grid does not change with the option, so one table is enough for the magnified
        // parts. They overlap by 15 pixel columns, 822 to 836.
        if (option == 1) {
            saveMagnified(form8, QRect(297, 0, 540, 330), out, QStringLiteral("form8_") + name + "_left_x2");
            saveMagnified(form8, QRect(822, 200, 540, 330), out, QStringLiteral("form8_") + name + "_right_x2");
        }
    }
    for (const toolkit::MessageRequest& request : answerer.requests())
        std::printf("warning: %s\n", qPrintable(request.text));
    frontend::showForm9();
    save(frontend::form9Slot().get(), out, QStringLiteral("form9"));
    frontend::showForm10();
    save(frontend::form10Slot().get(), out, QStringLiteral("form10"));
    frontend::showForm11();
    save(frontend::form11Slot().get(), out, QStringLiteral("form11"));
    return 0;
}
