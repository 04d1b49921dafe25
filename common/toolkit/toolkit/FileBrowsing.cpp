#include "toolkit/FileBrowsing.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStorageInfo>

namespace toolkit {
namespace {

const QString ParentEntry = QStringLiteral("..");

}  // namespace

DriveList::DriveList(QWidget* parent, const QString& name, TwipsRect place) : QComboBox(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    setGeometry(place.toPixels());
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots << volume.rootPath();
    roots.removeDuplicates();
    roots.sort();
    addItems(roots);
    connect(this, &QComboBox::activated, this, [this](int) { emit driveChanged(currentText()); });
}

void DriveList::setDriveOf(const QString& path)
{
    const QString root = QStorageInfo(path).rootPath();
    int index = findText(root);
    if (index < 0) {
        addItem(root);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

FolderList::FolderList(QWidget* parent, const QString& name, TwipsRect place) : QListWidget(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    setGeometry(place.toPixels());
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item->text() == ParentEntry) {
            QDir dir(path_);
            if (dir.cdUp())
                setPath(dir.absolutePath());
        } else if (item->data(Qt::UserRole).isValid()) {
            setPath(item->data(Qt::UserRole).toString());
        }
    });
}

void FolderList::setPath(const QString& path)
{
    const QDir dir(path);
    if (!dir.exists())
        return;
    const QString newPath = dir.absolutePath();
    const bool moved = newPath != path_;
    path_ = newPath;
    clear();
    auto* here = new QListWidgetItem(QDir::toNativeSeparators(path_), this);
    here->setFlags(Qt::ItemIsEnabled);
    if (!dir.isRoot())
        new QListWidgetItem(ParentEntry, this);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        auto* item = new QListWidgetItem(sub, this);
        item->setData(Qt::UserRole, dir.absoluteFilePath(sub));
    }
    if (moved)
        emit folderChanged(path_);
}

FileList::FileList(QWidget* parent, const QString& name, TwipsRect place, const QString& pattern)
    : QListWidget(parent), pattern_(pattern)
{
    setObjectName(name);
    setAccessibleName(name);
    setGeometry(place.toPixels());
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit nameClicked(item->text()); });
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    const QString before = selectedName();
    QListWidget::keyPressEvent(event);
    announceIfMoved(before);
}

void FileList::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    selectedAtPress_ = selectedName();
}

// A release on the pressed name is a click (itemClicked); a release on another name,
// after dragging, has moved the selection there.
void FileList::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    announceIfMoved(selectedAtPress_);
}

void FileList::announceIfMoved(const QString& before)
{
    const QString now = selectedName();
    if (!now.isEmpty() && now != before)
        emit nameClicked(now);
}

void FileList::setPath(const QString& path)
{
    path_ = QDir(path).absolutePath();
    refresh();
}

void FileList::setPattern(const QString& pattern)
{
    pattern_ = pattern;
    refresh();
}

void FileList::refresh()
{
    const QString kept = selectedName();
    clear();
    if (path_.isEmpty())
        return;
    const QStringList names =
        QDir(path_).entryList({pattern_}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    addItems(names);
    const auto again = findItems(kept, Qt::MatchExactly);
    if (!kept.isEmpty() && !again.isEmpty())
        setCurrentItem(again.first());
}

QString FileList::selectedName() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void linkFileBrowsing(DriveList* drives, FolderList* folders, FileList* files, const QString& folder)
{
    QObject::connect(drives, &DriveList::driveChanged, folders, &FolderList::setPath);
    QObject::connect(folders, &FolderList::folderChanged, files, &FileList::setPath);
    drives->setDriveOf(folder);
    folders->setPath(folder);
    files->setPath(folders->path());
}

}  // namespace toolkit
