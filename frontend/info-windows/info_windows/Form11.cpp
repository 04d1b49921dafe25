/*
 * Lays out the window once, in its constructor: a heading, a bordered picture on which the
 * measuring-point diagram is drawn, three hint lines and the shared close button.
 */
#include "info_windows/Form11.h"

#include "info_windows/CloseButton.h"
#include "info_windows/MeasuringPointDiagram.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Look.h"

namespace frontend {

using toolkit::meiryo;

Form11::Form11()
    : Window({.caption = QStringLiteral("空気カーマ測定点"),
              .widthTwips = 4605,
              .heightTwips = 7665,
              .taskBarEntry = false})
{
    setFont(meiryo());
    toolkit::label(this, "Label1", QStringLiteral("空気カーマ測定点"), {240, 120, 4200, 420}, meiryo(14.25),
                   toolkit::headingBlue);
    auto* picture = new toolkit::DrawingSurface(this, "Picture1", {120, 600, 4365, 4440}, true);
    drawMeasuringPointDiagram(*picture);
    const QFont rounded = toolkit::maruGothic(12);
    const char* const hints[3] = {"圧迫板を検出器から管球側へ遠ざける", "胸壁側の照射野端から 6 cm の位置",
                                  "（照射野サイズは通常使う大きさ）"};
    // The lines become Label2 to Label4, at 5220, 5580 and 5940 twips.
    for (int line = 0; line < 3; ++line)
        toolkit::label(this, QStringLiteral("Label%1").arg(line + 2), QString::fromUtf8(hints[line]),
                       {120, 5220 + 360 * line, 4440, 330}, rounded);
    // Centred: (4605 - 1800) / 2 is 1402 in whole twips.
    placeCloseButton(this, {1402, 6525, 1800, 570});
}

}  // namespace frontend
