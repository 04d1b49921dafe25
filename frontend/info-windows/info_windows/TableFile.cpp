#include "info_windows/TableFile.h"

#include <QFileInfo>
#include <QStringDecoder>

#include "tolvan/format/whole_file.hpp"

namespace frontend {

QStringList readTableFileLines(const QString& path)
{
    // A folder of the name is no table: the stream library would fail on it
    // with its own exception rather than a file error.
    if (QFileInfo(path).isDir())
        throw tolvan::format::FileError(QFileInfo(path).fileName().toStdString() + ": is a folder, not a file");
    const std::string bytes = tolvan::format::ReadWholeFile(path.toStdString());
    QStringDecoder shiftJis("Shift_JIS");
    const QString text = shiftJis.isValid() ? shiftJis.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())))
                                            : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end of the last line leaves an empty piece behind it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

}  // namespace frontend
