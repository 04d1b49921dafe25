#pragma once
// Files and the clock, as the windows use them.
#include <QByteArray>
#include <QDate>
#include <QString>

namespace toolkit {

// Creates or replaces a file with the given bytes (through the project's
// whole-file writer): written whole to a temporary file in the same folder and renamed over the target, so that a
// reader never sees half a file and a failed write leaves the old file.
// Returns false with a reason in *error (if given) when it fails.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Deletes a file; a missing file or one that cannot be deleted is skipped
// without a word.
void deleteFileIgnoringFailure(const QString& path);

// Today's date from the local clock.
QDate today();

}  // namespace toolkit
