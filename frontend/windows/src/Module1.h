#pragma once
// Module1: the program-wide state of Tolvan_V6 (the step flags, the result record and
// the flag of a drawn result), the windows, each held in a slot that creates it on
// first use and again after its close box discarded it, and DrawPddGraph.
#include <QString>

#include "tolvan/exchange/result_record.h"
#include "toolkit/Window.h"

namespace frontend {

class Form1;
class Form2;
class Form3;
class Form4;
class Form5;
class Form6;
class Form7;

struct Module1State {
    int SpectrumStepDone = 0;  // step 1 was taken (the spectrum generator was started)
    int PhantomStepDone = 0;   // step 2 was taken (the phantom window was opened)
    int NewResultPending = 0;  // an engine run was started and its result is neither saved nor discarded
    int ResultShown = 0;       // a result is drawn in the graph: the mouse read-out is live
    ResultRecord Record;       // the ResultRecord shown by the results window
};

Module1State& Module1();

toolkit::WindowSlot<Form1>& Form1Slot();
toolkit::WindowSlot<Form2>& Form2Slot();
toolkit::WindowSlot<Form3>& Form3Slot();
toolkit::WindowSlot<Form4>& Form4Slot();
toolkit::WindowSlot<Form5>& Form5Slot();
toolkit::WindowSlot<Form6>& Form6Slot();
toolkit::WindowSlot<Form7>& Form7Slot();

// Draws the whole PDD graph of the record into the results window's graph.
void DrawPddGraph();

// Discards every window of the front-end that exists (the end of the program and of a
// test); the next use creates them anew.
void DiscardAllWindows();

// The working directory, where the exchange files and the other programs are.
QString WorkingDirectory();
QString WorkingFile(const QString& name);

}  // namespace frontend
