#include "ResultEvaluation.h"

#include "Form2.h"
#include "Form3.h"
#include "Module1.h"
#include "Warnings.h"
#include "frontend/model/evaluation.h"
#include "tolvan/format/whole_file.hpp"
#include "toolkit/FilesAndClock.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Program.h"

namespace frontend {
namespace {

void reportUnreadable(const QString& whatToDo, const tolvan::format::FileError& error)
{
    toolkit::showMessage(Form3Slot().peek(), toolkit::MessageKind::Exclamation,
                         withReport(whatToDo, QString::fromStdString(error.what())));
}

}  // namespace

void ShowResults()
{
    Module1State& state = Module1();
    if (state.NewResultPending != 1) {
        Form2Slot().get()->ShowForBrowsing();
        return;
    }
    // Everything is read before anything is shown: a file that is missing or malformed
    // (F2B.dat while the engine still runs) leaves the record and the windows as they were.
    const std::filesystem::path folder = WorkingDirectory().toStdString();
    RunDescription run;
    EngineResult engine;
    try {
        run = ReadRunDescription(folder);
    } catch (const tolvan::format::FileError& error) {
        // AGD-temp.txt, Phantom.dat or HIST.dat: written by the steps of the main menu.
        reportUnreadable(QStringLiteral("　計算条件を読めません。①～③ の設定をやり直して下さい　"), error);
        return;
    }
    toolkit::pumpEvents();
    try {
        engine = ReadResultFile(folder);
    } catch (const tolvan::format::FileError& error) {
        // F2B.dat is missing until the engine has finished.
        reportUnreadable(QStringLiteral("　計算結果を読めません。シミュレーションの画面に終了時刻が出てから、"
                                        "もう一度「シミュレーション結果の表示」を押して下さい　"),
                         error);
        return;
    }
    state.Record = EvaluatedRecord(run, engine, state.Record.ReferenceAirKerma);
    const QDate day = toolkit::today();
    Form2Slot().get()->ShowNewResult(QString::fromStdString(DateText({day.year(), day.month(), day.day()})));
}

}  // namespace frontend
