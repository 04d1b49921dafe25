#include "toolkit/FilesAndClock.h"

#include <QFile>

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"

namespace toolkit {

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error)
{
    try {
        tolvan::exchange::writeWholeFile(path.toStdString(),
                                         std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        return true;
    } catch (const tolvan::format::FileError& failure) {
        if (error)
            *error = QString::fromStdString(failure.what());
        return false;
    }
}

void deleteFileIgnoringFailure(const QString& path)
{
    QFile::remove(path);
}

QDate today()
{
    return QDate::currentDate();
}

}  // namespace toolkit
