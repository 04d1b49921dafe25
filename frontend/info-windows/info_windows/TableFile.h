#pragma once
// A precomputed AGD table file (MoMo.data, MoRh.data, W-Rh.data, W-Al.data):
// display text, shown line by line as it stands. Nothing in it is parsed.
#include <QString>
#include <QStringList>

namespace frontend {

// The lines of the file, without their line ends (CR LF, or a lone LF); a
// last line without a line end still counts, an empty file has no lines.
// Japanese text is read as Shift_JIS. Throws tolvan::format::FileError
// naming the file when it is missing or unreadable.
QStringList readTableFileLines(const QString& path);

}  // namespace frontend
