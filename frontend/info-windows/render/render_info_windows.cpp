// Renders the diagrams to PNG files in the folder given as the argument.
#include <QApplication>
#include <QDir>
#include <QImage>

#include "info_windows/AveragePddDiagram.h"
#include "info_windows/GeometryDiagram.h"
#include "info_windows/MeasuringPointDiagram.h"
#include "info_windows/RegionsDiagram.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Fonts.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  toolkit::installFontSubstitutions();
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  out.mkpath(QStringLiteral("."));
  struct Diagram {
    const char* name;
    void (*draw)(toolkit::DrawingSurface&);
  };
  const Diagram diagrams[] = {{"geometry", frontend::drawGeometryDiagram},
                              {"measuring_point", frontend::drawMeasuringPointDiagram},
                              {"regions", frontend::drawRegionsDiagram},
                              {"average_pdd", frontend::drawAveragePddDiagram}};
  for (const Diagram& diagram : diagrams) {
    toolkit::DrawingSurface surface(nullptr, "Picture1", {0, 0, 320 * 15 * 2, 300 * 15 * 2}, false);
    diagram.draw(surface);
    surface.image().save(out.filePath(QString::fromLatin1(diagram.name) + ".png"));
  }
  return 0;
}
