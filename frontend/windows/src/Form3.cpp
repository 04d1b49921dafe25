/*
 * Builds the main menu and steers a dose calculation through step flags kept in the shared Module1
 * state. load() puts that state back to the start; the handlers for steps 1 and 2 then set one
 * flag each, and the handler for step 3 opens the simulation settings only when both are set. The
 * other windows are reached through their slots or through free functions, so the menu holds no
 * pointers to them. The exchange files are removed both by the exit button and by unload().
 */
#include "Form3.h"

#include "Form1.h"
#include "Form4.h"
#include "Module1.h"
#include "Pictures.h"
#include "ResultEvaluation.h"
#include "Warnings.h"
#include "info_windows/InfoWindows.h"
#include "toolkit/FilesAndClock.h"
#include "toolkit/Look.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Program.h"
#include "toolkit/ProgramStart.h"

namespace frontend {
namespace {

using toolkit::meiryo;

// A heading over a column of buttons: Meiryo 12 points, bold and blue.
toolkit::Label* heading(QWidget* parent, const QString& name, const QString& caption, toolkit::TwipsRect place)
{
    return toolkit::label(parent, name, caption, place, meiryo(12, true), toolkit::headingBlue);
}

// A button of the menu: a step of the calculation or an information window.
toolkit::CommandButton* menuButton(QWidget* parent, const QString& name, const QString& caption,
                                   toolkit::TwipsRect place)
{
    // Goes through one helper so that the seven menu buttons share a font size; the exit button is
    // built separately because it carries a picture.
    return toolkit::button(parent, name, caption, place, meiryo(12));
}

}  // namespace

// Each name is resolved by WorkingFile(), the list being plain file names. Since failures are
// ignored, the function can run at any stage of a calculation, with none, some or all of the files
// present, and can run twice.
void DeleteExchangeFiles()
{
    for (const char* name : {"HIST.dat", "Phantom.dat", "F2B.dat", "AGD-temp.txt", "B_SPCTL.dat"})
        toolkit::deleteFileIgnoringFailure(WorkingFile(QString::fromLatin1(name)));
}

Form3::Form3()
    : toolkit::Window(
          {.caption = QStringLiteral("   Tolvan_V6"), .widthTwips = 9555, .heightTwips = 7230, .startWindow = true})
{
    setObjectName(QStringLiteral("Form3"));

    // The framed title box with the product heading.
    auto* titleBox = new toolkit::Panel(this, QStringLiteral("Frame1"), {240, 180, 4455, 1215}, Qt::white, true);
    toolkit::label(titleBox, QStringLiteral("Label1"), QStringLiteral(" Tolvan-V6"), {60, 30, 4300, 600},
                   toolkit::timesNewRoman(20.25, false, true), toolkit::headingBlue);
    toolkit::label(titleBox, QStringLiteral("Label2"), QStringLiteral("Tolvan, Version 6"), {1500, 690, 2800, 420},
                   toolkit::timesNewRoman(12, false, true));
    toolkit::label(this, QStringLiteral("Label3"), QStringLiteral("マンモグラフィ撮影時の平均乳腺線量"),
                   {240, 1545, 5800, 420}, meiryo(14.25, true));

    // Places are in twips, pictures in pixels, at 15 twips to the pixel: 2835 / 15 = 189 and 1710
    // / 15 = 114, the size asked of LogoPicture(). If the place is changed, the picture size has
    // to be changed with it.
    auto* logo = new toolkit::Label(this, QStringLiteral("Image1"), QString(), {6480, 180, 2835, 1710});
    logo->setPicture(LogoPicture(189, 114));
    logo->setBorder(true);

    heading(this, QStringLiteral("Label4"), QStringLiteral("新 規 計 算"), {360, 2130, 4500, 400});
    // The trailing spaces are part of the layout: they lengthen the shorter captions of steps 1
    // and 2 towards the length of step 3, so that the circled numbers come out roughly under each
    // other in centred text.
    Command1 = menuButton(this, QStringLiteral("Command1"), QStringLiteral("①    撮影条件の設定                   "),
                          {360, 2580, 4800, 600});
    Command2 = menuButton(this, QStringLiteral("Command2"), QStringLiteral("②    被射体ファントムの設定       "),
                          {360, 3300, 4800, 600});
    Command3 = menuButton(this, QStringLiteral("Command3"), QStringLiteral("③ モンテカルロシミュレーション"),
                          {360, 4020, 4800, 600});
    Command4 = menuButton(this, QStringLiteral("Command4"), QStringLiteral("シミュレーション結果の表示"),
                          {360, 4920, 4800, 600});

    heading(this, QStringLiteral("Label5"), QStringLiteral("平均乳腺線量データ"), {5640, 2130, 3600, 400});
    Command6 = menuButton(this, QStringLiteral("Command6"), QStringLiteral("データ 表示"), {5640, 2580, 3555, 600});
    Command7 = menuButton(this, QStringLiteral("Command7"), QStringLiteral("算出方法 解説"), {5640, 3300, 3555, 600});
    Command8 =
        menuButton(this, QStringLiteral("Command8"), QStringLiteral("ファントムの組成表"), {5640, 4020, 3555, 600});

    auto* note = toolkit::label(this, QStringLiteral("Label6"), QStringLiteral("ヒール効果を考慮しています"),
                                {5640, 4920, 3555, 600}, meiryo(11.25), QColor(160, 0, 0));
    note->setBorder(true);
    note->setAlignment(Qt::AlignCenter);
    note->setBackColour(Qt::white);

    // Same conversion as for the logo: 1500 / 15 = 100 and 1080 / 15 = 72 pixels.
    auto* decoration = new toolkit::Label(this, QStringLiteral("Image2"), QString(), {360, 5820, 1500, 1080});
    decoration->setPicture(DecorationPicture(100, 72));

    // The button measures 735 / 15 = 49 by 690 / 15 = 46 pixels, which leaves a narrow rim around
    // the 45 by 44 picture.
    Command5 = toolkit::pictureButton(this, QStringLiteral("Command5"), ByePicture(45, 44), QStringLiteral("  bye "),
                                      QStringLiteral("bye"), {8520, 6300, 735, 690});

    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form3::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form3::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form3::Command5_Click);
    // The information windows are opened by free functions and touch no step flag, so they need no
    // handler method and can be opened at any point of a calculation.
    connect(Command6, &QPushButton::clicked, this, [] { showForm8(); });
    connect(Command7, &QPushButton::clicked, this, [] { showForm9(); });
    connect(Command8, &QPushButton::clicked, this, [] { showForm10(); });
}

// Puts the shared state at the beginning of a calculation: no step taken, no result pending or
// shown, so step 3 is refused until steps 1 and 2 have set their flags again.
void Form3::load()
{
    Module1State& state = Module1();
    state.NewResultPending = 0;
    state.SpectrumStepDone = 0;
    state.PhantomStepDone = 0;
    state.ResultShown = 0;
    // The whole record is replaced before the air kerma is set; in the opposite order the fresh
    // record would overwrite the 1.0.
    state.Record = ResultRecord{};
    state.Record.ReferenceAirKerma = 1.0;
}

void Form3::Command1_Click()
{
    QString error;
    // On failure the reason is collected in error and appended to the warning, and the handler
    // returns before the flag is touched, so a failed first start leaves step 3 locked.
    if (!toolkit::startProgram(QStringLiteral("Pelrin-ZEV6"), toolkit::ProgramKind::Windowed, &error)) {
        toolkit::showMessage(this, toolkit::MessageKind::Exclamation,
                             withReport(QStringLiteral("　Pelrin-ZEV6 を起動できません。作業フォルダに Pelrin-ZEV6 が"
                                                       "あるか確かめて下さい　"),
                                        error));
        return;
    }
    Module1().SpectrumStepDone = 1;
}

void Form3::Command2_Click()
{
    Form4* form4 = Form4Slot().get();
    form4->showWindow();
    // As the history count: a typed thickness replaces the one shown.
    form4->Text1->setFocus();
    form4->Text1->selectAll();
    Module1().PhantomStepDone = 1;
}

void Form3::Command3_Click()
{
    // The flags are 0 or 1, so the product is 1 only when both steps were taken: 1 * 0 = 0
    // refuses, 1 * 1 = 1 goes on. The order of steps 1 and 2 does not matter.
    if (Module1().SpectrumStepDone * Module1().PhantomStepDone == 0) {
        toolkit::showMessage(this, toolkit::MessageKind::Exclamation,
                             QStringLiteral("　照射条件，被照射体の設定を行って下さい　"));
        return;
    }
    Form1* form1 = Form1Slot().get();
    // Written at each click, before the window is shown, so the entry is put back to 1e8 histories
    // whatever was typed on an earlier visit.
    form1->Text1->setText(QStringLiteral("100000000"));
    form1->showWindow();
    // The default count selected: a typed count replaces it instead of being appended to
    // it (100000000 followed by 20000 would start 1e13 histories).
    form1->Text1->setFocus();
    form1->Text1->selectAll();
}

void Form3::Command4_Click()
{
    ShowResults();
}

void Form3::Command5_Click()
{
    // The files are removed before the program is ended, so the removal does not depend on
    // anything running after endProgram().
    DeleteExchangeFiles();
    toolkit::endProgram(0);
}

// The counterpart of the exit button for the case where the window itself is closed; without it
// that way out would leave the exchange files in place.
void Form3::unload()
{
    DeleteExchangeFiles();
}

}  // namespace frontend
