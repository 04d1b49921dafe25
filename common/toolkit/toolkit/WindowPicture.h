#pragma once
// A window as it stands on the screen, saved as a PNG picture, for looking at
// the layouts without a display (the render commands of both windowed programs).

#include <QString>

class QWidget;

namespace toolkit {

// Saves `window`, with everything drawn on it, to `path` as PNG and prints
// "wrote PATH" or "could not write PATH" on standard output.
bool saveWindowPicture(QWidget* window, const QString& path);

}  // namespace toolkit
