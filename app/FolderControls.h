#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>

namespace corvalith {

// The classic trio of folder controls in their Linux form. Opening a folder
// makes it the process's current directory, so that a report named without
// a folder is written there.

// The mounted volumes, the root first.
class DriveComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit DriveComboBox(QWidget* parent);
    // Shows the volume that holds `folder`.
    void ShowVolumeOf(const QString& folder);

signals:
    void VolumeChosen(const QString& rootPath);
};

// The path of the current folder down from its root, then its subfolders.
class DirectoryListBox final : public QListWidget {
    Q_OBJECT

public:
    explicit DirectoryListBox(QWidget* parent);
    // The folder shown, as a full path.
    QString Directory() const { return directory_; }
    // Makes `folder` the current directory and shows it; false when it
    // cannot be entered.
    bool OpenFolder(const QString& folder);

signals:
    void FolderOpened(const QString& folder);

private:
    void Fill();
    QString directory_;
};

// The ordinary files of one folder.
class FileListBox final : public QListWidget {
    Q_OBJECT

public:
    explicit FileListBox(QWidget* parent);
    void SetDirectory(const QString& folder);
    QString Directory() const { return directory_; }
    // Reads the folder's file names again.
    void Update();
    // Selects the file at the full path `path` when the list shows it.
    bool SelectFile(const QString& path);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Rows are 12 pixels high: the font shrinks until a line fits in one.
    void FitFontToRows();
    QString directory_;
    bool fitting_ = false;
};

}  // namespace corvalith
