#pragma once
// The results button of the main menu: with a run pending, the evaluation of the
// engine's files into the result record and the results window; otherwise the
// results window opened for browsing saved results.
namespace frontend {

void ShowResults();

}  // namespace frontend
