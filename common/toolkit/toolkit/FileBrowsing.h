#pragma once
// File browsing: a drive list, a folder list and a file list, linked by
// linkFileBrowsing() so that a drive change sets the folder list to that
// drive and a folder change sets the file list to that folder.
//
//   DriveList   the mounted file systems (on this platform the root "/"
//               and other mount points); driveChanged(root).
//   FolderList  the current folder, its parent ("..") and its subfolders;
//               a double click or Enter opens a folder; folderChanged(path).
//   FileList    the files of a folder whose names match a pattern such as
//               "*.tv6"; selectedName(), refresh(), nameClicked(name).
#include <QComboBox>
#include <QListWidget>
#include <QString>

#include "toolkit/Twips.h"

namespace toolkit {

class DriveList : public QComboBox {
    Q_OBJECT
public:
    DriveList(QWidget* parent, const QString& name, TwipsRect place);
    QString drive() const { return currentText(); }
    // Selects the drive that holds path.
    void setDriveOf(const QString& path);
signals:
    void driveChanged(const QString& root);
};

class FolderList : public QListWidget {
    Q_OBJECT
public:
    FolderList(QWidget* parent, const QString& name, TwipsRect place);
    QString path() const { return path_; }
    void setPath(const QString& path);
    void refresh() { setPath(path_); }
signals:
    void folderChanged(const QString& path);

private:
    QString path_;
};

class FileList : public QListWidget {
    Q_OBJECT
public:
    FileList(QWidget* parent, const QString& name, TwipsRect place, const QString& pattern);
    QString path() const { return path_; }
    void setPath(const QString& path);
    void setPattern(const QString& pattern);
    void refresh();
    // The selected file name (without folder), empty when none is selected.
    QString selectedName() const;
signals:
    // The user chose a name: a click on it, or a selection moved by the keys or by
    // dragging the pointer from one name to another (never a change made by the program).
    void nameClicked(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Announces the selection when the user's input has moved it away from `before`.
    void announceIfMoved(const QString& before);

    QString path_;
    QString pattern_;
    QString selectedAtPress_;
};

// Links the three lists and starts them all in folder.
void linkFileBrowsing(DriveList* drives, FolderList* folders, FileList* files, const QString& folder);

}  // namespace toolkit
