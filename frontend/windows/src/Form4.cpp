/*
 * Takes the phantom's thickness and glandular fraction as text and turns them into Phantom.dat.
 * The OK handler passes both texts to CheckPhantomEntries(), writes the values that check returns,
 * then hides the window and brings the main menu forward for the next step. A refused entry or a
 * failed write leaves the window open, so the user can correct the entry or try again.
 */
#include "Form4.h"

#include <QDir>

#include "Form3.h"
#include "Module1.h"
#include "Warnings.h"
#include "tolvan/exchange/phantom_file.h"
#include "info_windows/InfoWindows.h"
#include "tolvan/format/whole_file.hpp"
#include "toolkit/Look.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Program.h"

namespace frontend {

using toolkit::meiryo;

Form4::Form4()
    : toolkit::Window({.caption = QStringLiteral("  ファントムの設定"), .widthTwips = 7005, .heightTwips = 4845})
{
    setObjectName(QStringLiteral("Form4"));
    const QFont text = meiryo(11.25);
    toolkit::label(this, QStringLiteral("Label1"), QStringLiteral("被射体ファントムの設定"), {360, 180, 6300, 450},
                   meiryo(14.25, true), toolkit::headingBlue);
    toolkit::label(this, QStringLiteral("Label8"), QStringLiteral("被射体 = 15 cm × 15 cm × 厚さ"),
                   {600, 720, 6000, 390}, text, toolkit::headingBlue);
    toolkit::label(this, QStringLiteral("Label4"), QStringLiteral("被射体厚（最大 50 mm）"), {600, 1290, 3000, 390},
                   text, toolkit::headingBlue);
    toolkit::label(this, QStringLiteral("Label2"), QStringLiteral("＝"), {3660, 1290, 360, 390}, text,
                   toolkit::headingBlue);
    Text1 = toolkit::textBox(this, QStringLiteral("Text1"), {4080, 1230, 1215, 450}, text);
    Text1->setCentred(true);
    toolkit::label(this, QStringLiteral("Label5"), QStringLiteral("mm"), {5400, 1290, 600, 390}, text,
                   toolkit::headingBlue);

    toolkit::label(this, QStringLiteral("Label3"), QStringLiteral("被射体の乳腺割合（重量比）"), {600, 1980, 5000, 390},
                   text, toolkit::headingBlue);
    toolkit::label(this, QStringLiteral("Label7"), QStringLiteral("ここから選択 ⇒"), {1800, 2580, 2200, 390}, text,
                   toolkit::headingBlue);
    // The list offers steps of 10 from 10 to 100, but the box has a line edit whose text is what
    // OK reads. The entry is therefore checked as free text and not taken as a list index.
    Combo1 =
        new toolkit::ComboList(this, QStringLiteral("Combo1"), {4080, 2520, 1215, 450},
                               {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"),
                                QStringLiteral("50"), QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("80"),
                                QStringLiteral("90"), QStringLiteral("100")});
    Combo1->setFont(text);
    toolkit::label(this, QStringLiteral("Label6"), QStringLiteral("％"), {5400, 2580, 600, 390}, text,
                   toolkit::headingBlue);

    Command5 = toolkit::button(this, QStringLiteral("Command5"), QStringLiteral("OK"), {960, 3540, 2055, 615}, text);
    Command1 = toolkit::button(this, QStringLiteral("Command1"), QStringLiteral("ファントムの組成"),
                               {3720, 3540, 2415, 615}, text);
    connect(Command5, &QPushButton::clicked, this, &Form4::Command5_Click);
    // Opens the composition table, the same window the main menu offers; it neither reads nor
    // changes the entries.
    connect(Command1, &QPushButton::clicked, this, [] { showForm10(); });
    // Enter in either entry presses OK.
    for (QLineEdit* entry : {static_cast<QLineEdit*>(Text1), Combo1->lineEdit()})
        connect(entry, &QLineEdit::returnPressed, Command5, &QAbstractButton::click);
}

// Starts with entries that fit the window's own limits: 50 mm is the maximum named in the label,
// and 50 is one of the listed percentages.
void Form4::load()
{
    Text1->setText(QStringLiteral("50"));
    Combo1->setText(QStringLiteral("50"));
}

void Form4::Command5_Click()
{
    // Both texts are judged in one call, which yields one status. The glandular index and the
    // thickness in cm are used only after the status is found to be Accepted.
    const PhantomEntryCheck check = CheckPhantomEntries(Text1->text().toStdString(), Combo1->text().toStdString());
    if (check.Status != PhantomEntryStatus::Accepted) {
        toolkit::showMessage(this, toolkit::MessageKind::Exclamation,
                             QString::fromStdString(PhantomEntryWarning(check.Status)));
        // Only the entry at fault goes back to 50, and the other keeps what was typed. Every
        // refusal except GlandularUnsupported is treated as a thickness problem, so a new status
        // for the fraction would need its own case here. The reset follows the message, so the
        // refused text is still in the box while the warning is read.
        if (check.Status == PhantomEntryStatus::GlandularUnsupported)
            Combo1->setText(QStringLiteral("50"));
        else
            Text1->setText(QStringLiteral("50"));
        return;
    }
    // Only FileError is turned into a warning; any other exception leaves the handler.
    try {
        WritePhantomFile(WorkingDirectory().toStdString(), check.GlandIndex, check.ThicknessCm);
    } catch (const tolvan::format::FileError& error) {
        toolkit::showMessage(
            this, toolkit::MessageKind::Exclamation,
            withReport(QStringLiteral("　Phantom.dat を書き込めません。作業フォルダに書き込めるか確かめて下さい　"),
                       QString::fromStdString(error.what())));
        // Returns with the window open and both entries untouched, so OK can be pressed again once
        // the folder is writable.
        return;
    }
    toolkit::pumpEvents();
    hideWindow();
    // Reached only after a successful write; the menu comes to the front because step 3 is started
    // from there.
    Form3Slot().get()->bringToFront();
}

}  // namespace frontend
