#include "ResultEvaluation.h"

#include "Form2.h"
#include "Form3.h"
#include "Module1.h"
#include "frontend/model/evaluation.h"
#include "tolvan/format/whole_file.hpp"
#include "toolkit/FilesAndClock.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Program.h"

namespace frontend {
namespace {

void reportUnreadable(const tolvan::format::FileError& error) {
  toolkit::showMessage(Form3Slot().peek(), toolkit::MessageKind::Exclamation,
                       QStringLiteral("　計算結果を読めません　\n%1").arg(QString::fromStdString(error.what())));
}

}  // namespace

void ShowResults() {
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
    toolkit::pumpEvents();
    engine = ReadResultFile(folder);
  } catch (const tolvan::format::FileError& error) {
    reportUnreadable(error);
    return;
  }
  state.Record = EvaluatedRecord(run, engine, state.Record.ReferenceAirKerma);
  const QDate day = toolkit::today();
  Form2Slot().get()->ShowNewResult(QString::fromStdString(DateText({day.year(), day.month(), day.day()})));
}

}  // namespace frontend
