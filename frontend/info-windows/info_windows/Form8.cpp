/*
 * Shows precomputed dose tables for four target and filter pairs. The constructor builds the
 * option buttons, the picture with its grid and the notes; clicking an option then runs
 * showTable(), which reads that pair's file and prints its lines on the picture. The option number
 * from 1 to 4 links button, labels and file name. Form11 is opened from here and is hidden
 * whenever this window is closed or unloaded.
 */
#include "info_windows/Form8.h"

#include <exception>

#include "info_windows/Form8TableGrid.h"
#include "info_windows/InfoWindows.h"
#include "info_windows/TableFile.h"
#include "toolkit/Look.h"
#include "toolkit/MessageBox.h"

namespace frontend {
namespace {

using toolkit::label;
using toolkit::meiryo;

struct OptionLayout {
    const char* target;
    const char* filter;
};
// The order must match the file names in tableFileName(), since both are indexed by option number
// minus one.
constexpr OptionLayout Options[4] = {{"Mo ターゲット", "Mo フィルタ (0.03 mm)"},
                                     {"Mo ターゲット", "Rh フィルタ (0.025 mm)"},
                                     {"W ターゲット", "Rh フィルタ (0.025 mm)"},
                                     {"W ターゲット", "Al フィルタ (0.7 mm)"}};

}  // namespace

Form8::Form8()
    : Window({.caption = QStringLiteral(" Data Tables calculated by Tolvan_V6"),
              .widthTwips = 20430,
              .heightTwips = 9735,
              .taskBarEntry = false})
{
    setFont(meiryo());
    buildLeftColumn();
    buildTablePicture();
    buildNotes();
}

// The option must be 1 to 4; there is no range check before the array is indexed.
QString Form8::tableFileName(int option)
{
    static const char* const Files[4] = {"MoMo.data", "MoRh.data", "W-Rh.data", "W-Al.data"};
    return QString::fromLatin1(Files[option - 1]);
}

void Form8::buildLeftColumn()
{
    label(this, "Label1", QStringLiteral("平均乳腺線量データ表"), {240, 240, 4000, 360}, meiryo(),
          toolkit::headingBlue);
    const char* const conditions[7] = {"撮 影 条 件",
                                       "FID = 65 cm 一定",
                                       "管球軸傾斜角度 = 6 度 一定",
                                       "ターゲット角度 = 16 度 一定",
                                       "固有ろ過 = Be 0.8 mm  一定",
                                       "圧迫板 = ポリカーボネート",
                                       "1.5 mm厚 一定"};
    for (int line = 0; line < 7; ++line) {
        // The heading stands at the left edge, the conditions are slightly indented, and the last
        // line is set far in because it continues the one before it.
        const int x = line == 0 ? 240 : (line == 6 ? 1560 : 360);
        label(this, QStringLiteral("Label%1").arg(line + 2), QString::fromUtf8(conditions[line]),
              {x, 840 + 330 * line, 4000, 330}, meiryo());
    }

    auto* frame1 = new toolkit::Frame(this, "Frame1", QStringLiteral("ターゲット・フィルタ"), {120, 3300, 4155, 3120});
    frame1->setFont(meiryo());
    QPalette blueCaption = frame1->palette();
    blueCaption.setColor(QPalette::WindowText, toolkit::headingBlue);
    frame1->setPalette(blueCaption);
    for (int i = 0; i < 4; ++i) {
        // Each option on one line, its filter label on the next, under the caption.
        const int y = 420 + 660 * i;
        auto* option = new toolkit::OptionButton(frame1, QStringLiteral("Option%1").arg(i + 1),
                                                 QString::fromUtf8(Options[i].target), {180, y, 3800, 330});
        option->setFont(meiryo());
        // Child widgets inherit the frame's palette in Qt, so without this the option texts would
        // turn blue like the caption.
        QPalette black = option->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        black.setColor(QPalette::ButtonText, Qt::black);
        option->setPalette(black);
        options_[i] = option;
        // A click on the option already chosen also emits clicked, so it reads the file again.
        connect(option, &QRadioButton::clicked, this, [this, i] { showTable(i + 1); });
        label(frame1, QStringLiteral("Label%1").arg(10 + i), QString::fromUtf8(Options[i].filter),
              {600, y + 300, 3480, 330}, meiryo(), Qt::black);
    }

    const char* const notes[3] = {"撮影条件が上記以外の場合、", "被写体厚・乳腺割合が表の枠内に",
                                  "無い場合、新規に計算して下さい。"};
    for (int line = 0; line < 3; ++line)
        label(this, QStringLiteral("Label%1").arg(14 + line), QString::fromUtf8(notes[line]),
              {240, 6600 + 330 * line, 4100, 330}, meiryo(), toolkit::noteRed);

    command1_ = toolkit::button(this, "Command1", QStringLiteral("閉じる"), {1020, 8640, 2400, 600}, meiryo());
    // The shared close button would hide only this window, so this one has its own handler that
    // takes Form11 away first.
    connect(command1_, &QPushButton::clicked, this, [this] {
        hideForm11();
        hideWindow();
    });
}

void Form8::unload()
{
    // Covers closing by other means than the button, so that the diagram does not stay open alone.
    hideForm11();
}

void Form8::buildTablePicture()
{
    picture1_ = new toolkit::DrawingSurface(this, "Picture1", {4455, 120, 15855, 7935}, true);
    picture1_->setBackColour(Qt::white);
    // The picture's user scale is twips, like the grid's positions.
    const QImage& image = picture1_->image();
    picture1_->setScale(0, 0, image.width() * toolkit::TwipsPerPixel, image.height() * toolkit::TwipsPerPixel);
    // MS Gothic has a fixed pitch, so columns lined up with spaces in the files stay lined up on
    // the picture.
    picture1_->setFont(toolkit::msGothic(15.75));
    picture1_->clear();
    // The grid is built only here; resetTable() and showTable() just clear and print. It takes the
    // same EmptyLinesAbove that showTable() skips, which keeps rows and text in step.
    buildTableGrid(*picture1_, EmptyLinesAbove);
}

void Form8::buildNotes()
{
    // Created before the labels, so that they lie on top of it.
    new toolkit::Panel(this, "Panel1", {4455, 8130, 13200, 1500}, Qt::white, true);
    const char* const notes[2] = {
        "最大乳腺線量，平均乳腺線量 (AGD) は、Ｘ線焦点から 60 cm 胸壁側から 6 cm の空中における空気カーマを "
        "1 mGy とした時の値 (mGy) です。",
        "実際の撮影条件 (mAs) で照射した時の上記空気カーマ (mGy) を測定し、上表の値を乗じれば、実際の最大乳腺線量，"
        "AGD が算出できます。"};
    // The notes become Label17 and Label18, at 8160 and 8880 twips, inside the panel that ends at
    // 9630.
    for (int i = 0; i < 2; ++i)
        label(this, QStringLiteral("Label%1").arg(17 + i), QString::fromUtf8(notes[i]),
              {4530, 8160 + 720 * i, 13050, 720}, meiryo());
    command2_ = toolkit::button(this, "Command2", QStringLiteral("測定点 模式図"), {17880, 8520, 2280, 720}, meiryo());
    connect(command2_, &QPushButton::clicked, this, [] { showForm11(); });
}

// Returns the window to its state before a choice: no option selected and no table text.
void Form8::resetTable()
{
    for (toolkit::OptionButton* option : options_)
        option->setSelected(false);
    picture1_->clear();
}

void Form8::showTable(int option)
{
    picture1_->clear();
    // Moves the print position down past the space for the table heads.
    for (int line = 0; line < EmptyLinesAbove; ++line)
        picture1_->printLine();
    const QString file = tableFileName(option);
    QStringList lines;
    try {
        lines = readTableFileLines(file);
    } catch (const std::exception&) {  // missing, unreadable, or not a file
        toolkit::showMessage(this, toolkit::MessageKind::Exclamation,
                             QStringLiteral("　%1 を読み込めません　").arg(file));
        // The old table is already cleared, so after a failed read no figures from another pair
        // remain under the newly chosen option.
        return;
    }
    // Indents every line by the same number of blanks, so the columns of the file keep their
    // spacing.
    const QString blanks(LeadingBlanks, QLatin1Char(' '));
    for (const QString& line : lines)
        picture1_->printLine(blanks + line);
}

}  // namespace frontend
