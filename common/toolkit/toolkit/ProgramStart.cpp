#include "toolkit/ProgramStart.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace toolkit {
namespace {

bool displayAvailable() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

// The arguments that make an xterm show Japanese: UTF-8, the encoding of the
// engine's console texts, and Noto Sans Mono CJK JP for the double-width
// characters. The single-width ones take Liberation Mono: with the CJK font
// alone xterm sizes every cell for a full-width character, and Latin text
// comes out spaced apart. The window is titled with the program's name, which the
// user looks for among the windows, rather than the terminal's.
QStringList xtermArguments(const QString& programPath) {
  return {QStringLiteral("-u8"), QStringLiteral("-fa"), QStringLiteral("Liberation Mono"),
          QStringLiteral("-fd"), QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("-fs"),
          QStringLiteral("12"), QStringLiteral("-T"), QFileInfo(programPath).fileName(),
          QStringLiteral("-e"), programPath};
}

// Debian's default terminal is often an xterm in disguise (lxterm, uxterm):
// it needs the same font arguments.
bool isXterm(const QString& terminal) {
  return QFileInfo(terminal).canonicalFilePath().section(QLatin1Char('/'), -1).contains(QLatin1String("xterm"));
}

// A terminal window running the program, first the system's default
// terminal, then xterm.
bool startInTerminal(const QString& programPath, const QString& folder) {
  if (!displayAvailable()) return false;
  const QString defaultTerminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
  if (!defaultTerminal.isEmpty()) {
    const QStringList arguments =
        isXterm(defaultTerminal) ? xtermArguments(programPath) : QStringList{QStringLiteral("-e"), programPath};
    if (QProcess::startDetached(defaultTerminal, arguments, folder)) return true;
  }
  const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
  return !xterm.isEmpty() && QProcess::startDetached(xterm, xtermArguments(programPath), folder);
}

bool startDetached(const QString& programPath, const QString& folder, const QString& logPath,
                   QString* error) {
  QProcess process;
  process.setProgram(programPath);
  process.setWorkingDirectory(folder);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(logPath);
  process.setStandardErrorFile(logPath, QIODevice::Append);
  if (process.startDetached()) return true;
  if (error) *error = process.errorString();
  return false;
}

}  // namespace

bool startProgram(const QString& name, ProgramKind kind, QString* error) {
  const QString folder = QDir::currentPath();
  const QFileInfo program(QDir(folder), name);
  if (!program.isFile() || !program.isExecutable()) {
    if (error) *error = QStringLiteral("%1 is not an executable program in %2").arg(name, folder);
    return false;
  }
  const QString path = program.absoluteFilePath();
  if (kind == ProgramKind::Console) {
    if (startInTerminal(path, folder)) return true;
    return startDetached(path, folder, QDir(folder).absoluteFilePath(name + QStringLiteral(".log")),
                         error);
  }
  return startDetached(path, folder, QProcess::nullDevice(), error);
}

}  // namespace toolkit
