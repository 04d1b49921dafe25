/*
 * Fills the window once, in its constructor, from top to bottom: two heading lines, the
 * composition table on a borderless picture, the cited literature and the close button. Nothing is
 * rebuilt later.
 */
#include "info_windows/Form10.h"

#include "info_windows/CloseButton.h"
#include "info_windows/CompositionTable.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Look.h"

namespace frontend {

using toolkit::meiryo;
namespace {

// The sources of the composition table, cited in full.
const char* const References[] = {
    "1) G. R. Hammerstein, D. W. Miller, D. R. White, M. E. Masterson,",
    "    H. Q. Woodard and J. S. Laughlin: “Absorbed radiation dose in",
    "    mammography,” Radiology 130, 485–491 (1979).",
    "2) J. M. Boone: “Glandular breast dose for monoenergetic and high-energy",
    "    x-ray beams: Monte Carlo assessment,” Radiology 213, 23–37 (1999).",
};

}  // namespace

Form10::Form10()
    : Window({.caption = QStringLiteral("ファントム組成表"),
              .widthTwips = 10335,
              .heightTwips = 8235,
              .taskBarEntry = false})
{
    setFont(meiryo());
    toolkit::label(this, "Label1", QStringLiteral("Tolvan-V のシミュレーションで採用している"), {240, 120, 9900, 420},
                   meiryo(14.25), toolkit::headingBlue);
    toolkit::label(this, "Label2", QStringLiteral("乳房等価均質ファントムの組成 (重量比) および密度"),
                   {240, 480, 9900, 420}, meiryo(14.25), toolkit::headingBlue);
    // The width of 9840 twips is the 656 pixels the table is laid out for.
    auto* table = new toolkit::DrawingSurface(this, "Picture1", {240, 960, 9840, 3855}, false);
    buildCompositionTable(*table);
    toolkit::label(this, "Label3", QStringLiteral("データ出典"), {240, 4950, 3000, 360}, meiryo());
    const QFont times = toolkit::timesNewRoman(14.25);
    int y = 5310;
    // The count must match the lines in References; they become Label4 to Label8.
    for (int line = 0; line < 5; ++line) {
        toolkit::label(this, QStringLiteral("Label%1").arg(4 + line), QString::fromUtf8(References[line]),
                       {240, y, 9960, 330}, times);
        // The wider step after the third line separates the two citations: 5310, 5625, 5940, then
        // 6360 and 6675.
        y += line == 2 ? 420 : 315;
    }
    // Centred: (10335 - 1800) / 2 is 4267 in whole twips.
    placeCloseButton(this, {4267, 7500, 1800, 570});
}

}  // namespace frontend
