#pragma once
// Starting another program of the system by name from the working directory,
// as a separate process, without waiting for it.
#include <QString>

class QWidget;

namespace toolkit {

enum class ProgramKind {
    Windowed,  // opens its own windows
    Console,   // talks on a console: it gets a terminal window of its own
};

// Starts the program `name` found in the working directory and returns at
// once. A console program opens in a terminal window (x-terminal-emulator,
// then xterm; an xterm is given fonts that show Japanese, the program's name
// as its title and, with `beside`, a place beside that window instead of over
// it). Its output is wrapped at spaces to the terminal's width by
// tolvan-console, where the working directory holds it. Where no terminal can
// open (no display, or none installed) it runs detached with its output in
// "<name>.log" beside it. A windowed program runs detached. Returns false,
// with the reason in *error (if given), when the program is missing, not
// executable or cannot be started; nothing is thrown.
bool startProgram(const QString& name, ProgramKind kind, QString* error = nullptr, const QWidget* beside = nullptr);

}  // namespace toolkit
