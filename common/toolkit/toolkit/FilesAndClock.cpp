#include "toolkit/FilesAndClock.h"

#include <QFile>
#include <QSaveFile>

namespace toolkit {

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

void deleteFileIgnoringFailure(const QString& path) { QFile::remove(path); }

QDate today() { return QDate::currentDate(); }

}  // namespace toolkit
