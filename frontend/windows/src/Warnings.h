#pragma once
// The warnings of the front-end windows that carry a report of the layer below (English,
// one line): a Japanese line first, saying what to change and where, then the report. A
// file is named by the path that was tried relative to the working folder ("sub/x.tv6"),
// where the file layer names the file alone.
#include <QString>

namespace frontend {

// The Japanese line, then the report on the next line.
QString withReport(const QString& japanese, const QString& report);

// `report` (a file layer's message that begins with the file's name) naming the file at
// `path` by its path relative to the working folder.
QString fileReport(const QString& path, const QString& report);

}  // namespace frontend
