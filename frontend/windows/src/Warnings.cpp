#include "Warnings.h"

#include <QDir>
#include <QFileInfo>

#include "Module1.h"

namespace frontend {

QString withReport(const QString& japanese, const QString& report)
{
    return japanese + QLatin1Char('\n') + report;
}

QString fileReport(const QString& path, const QString& report)
{
    const QString tried = QDir(WorkingDirectory()).relativeFilePath(path);
    const QString named = QFileInfo(path).fileName() + QLatin1Char(':');
    if (report.startsWith(named))
        return tried + report.mid(named.size() - 1);
    return tried + QStringLiteral(": ") + report;
}

}  // namespace frontend
