/*
 * Lays out a fixed window once, in the constructor: a title, a column of text on the left, four
 * diagrams in a two-by-two block on the right and a close button under the text. The string arrays
 * feed placeSections, which moves a vertical position down the column line by line, while
 * placeDiagram makes a drawing surface and hands it to the drawing function it was given. All
 * positions are in twips.
 */
#include "info_windows/Form9.h"

#include "info_windows/AveragePddDiagram.h"
#include "info_windows/CloseButton.h"
#include "info_windows/GeometryDiagram.h"
#include "info_windows/MeasuringPointDiagram.h"
#include "info_windows/RegionsDiagram.h"
#include "toolkit/Look.h"

namespace frontend {

using toolkit::meiryo;
namespace {

// One label per line; the first line of each section is its heading.
const char* const Section1[] = {"空気カーマの測定", "本プログラムは、空気カーマを 1 mGy として計算する。",
                                "Ｘ線焦点から 60 cm，胸壁側から 6 cm の空中における",
                                "空気カーマを測定する (圧迫板は検出器からなるべく離す)。"};
const char* const Section2[] = {"ステップ１：Ｘ線スペクトルの近似計算",
                                "撮影条件 (ターゲット，フィルタ，管電圧など) を基に",
                                "入射Ｘ線スペクトルを近似計算する。", "(ヒール効果を考慮し放射角度１度ごとに計算)"};
const char* const Section3[] = {"ステップ２：被写体の設定", "被写体の厚さ，乳腺割合を設定する。",
                                "(乳腺割合 10～100% まで 10% 間隔の等価ファントムを指定) "};
const char* const Section4[] = {
    "ステップ３：モンテカルロシミュレーション", "ステップ３で設定したファントムに，ステップ１で計算された",
    "スペクトルを持つＸ線束が入射した時の，ファントム内の", "吸収線量分布および自由空間（焦点から60cm）空気カーマを",
    "モンテカルロシミュレーションにより求める。"};
const char* const Section5[] = {"ステップ４：平均乳腺線量 (AGD) の算出",
                                "ステップ３で求めたファントム内の吸収線量分布データから，",
                                "ファントムの①②③の領域における深さ方向の線量プロファイル",
                                "(深部線量百分率) を求め，入射面ら射出面まで (表面下4mmは",
                                "除く) のPDDの平均値 (平均乳腺線量に対応) を算出する。",
                                "シミュレーションで同時に計測した空気カーマと入射表面",
                                "(PDD=100%) の線量の相対関係が分かっているので、",
                                "平均 PDD 値の空気カーマに対する相対値が算出できる。",
                                "あらかじめ実測した空気カーマとシミュレーションで得られた",
                                "空気カーマの比を基にして、乳腺実際の撮影条件下での",
                                "最大乳腺線量、平均乳腺線量 (AGD) を求めることができる。"};

struct Section {
    const char* const* lines;
    int count;
};
// Each count must match the length of its array, because placeSections reads exactly that many
// pointers: a larger count would read past the end, a smaller one would drop lines from the
// window.
const Section Sections[] = {{Section1, 4}, {Section2, 4}, {Section3, 3}, {Section4, 5}, {Section5, 11}};

// The text spans 480 to 6780, just short of the diagrams at 6840. The 27 lines and four inner gaps
// end at 780 + 27 × 285 + 4 × 165 = 9135, so added lines have to fit above the close button at
// 10320.
constexpr int TextLeft = 480, LinePitch = 285, SectionGap = 165;
constexpr double TextPoints = 10.5;

void placeSections(Form9* form)
{
    // Label1 is the title, so the lines become Label2 to Label28. y is the top of the next line:
    // section 1 starts at 780, and its 4 × 285 plus the gap of 165 put section 2 at 2085.
    int y = 780, labelNumber = 2;
    for (int section = 0; section < 5; ++section) {
        // A small red filled square before each section.
        auto* mark = new toolkit::Label(form, QStringLiteral("Marker%1").arg(section + 1), QString(),
                                        {TextLeft - 225, y + 75, 120, 120});
        mark->setBackColour(toolkit::noteRed);
        for (int line = 0; line < Sections[section].count; ++line) {
            toolkit::label(form, QStringLiteral("Label%1").arg(labelNumber++),
                           QString::fromUtf8(Sections[section].lines[line]), {TextLeft, y, 6300, LinePitch},
                           meiryo(TextPoints), line == 0 ? toolkit::headingBlue : Qt::black);
            y += LinePitch;
        }
        y += SectionGap;
    }
}

// The surface gets its final size before draw runs, since the diagrams fit themselves to the
// surface they receive.
void placeDiagram(Form9* form, const char* name, toolkit::TwipsRect place, void (*draw)(toolkit::DrawingSurface&))
{
    auto* picture = new toolkit::DrawingSurface(form, QString::fromLatin1(name), place, true);
    draw(*picture);
}

}  // namespace

Form9::Form9()
    : Window({.caption = QStringLiteral("　Tolvan_V6 の計算方法"),
              .widthTwips = 17130,
              .heightTwips = 11055,
              .taskBarEntry = false})
{
    setFont(meiryo());
    toolkit::label(this, "Label1", QStringLiteral("Tolvan-V6 の平均乳腺線量 (AGD) 計算方法"), {240, 180, 6600, 420},
                   meiryo(14.25), toolkit::headingBlue);
    placeSections(this);
    placeDiagram(this, "Picture1", {6840, 180, 5040, 4980}, drawMeasuringPointDiagram);
    placeDiagram(this, "Picture2", {11970, 180, 5040, 4980}, drawGeometryDiagram);
    placeDiagram(this, "Picture3", {6840, 5280, 5040, 4980}, drawRegionsDiagram);
    placeDiagram(this, "Picture4", {11970, 5280, 5040, 4980}, drawAveragePddDiagram);
    placeCloseButton(this, {2520, 10320, 1800, 570});
}

}  // namespace frontend
