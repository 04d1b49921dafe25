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

// A terminal window running the program, first the system's default
// terminal, then xterm with a Japanese-capable font.
bool startInTerminal(const QString& programPath, const QString& folder) {
  if (!displayAvailable()) return false;
  const QString defaultTerminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
  if (!defaultTerminal.isEmpty() &&
      QProcess::startDetached(defaultTerminal, {QStringLiteral("-e"), programPath}, folder))
    return true;
  const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
  return !xterm.isEmpty() &&
         QProcess::startDetached(xterm,
                                 {QStringLiteral("-fa"), QStringLiteral("Noto Sans Mono CJK JP"),
                                  QStringLiteral("-e"), programPath},
                                 folder);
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
