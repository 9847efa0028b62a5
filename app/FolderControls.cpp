/*
 * Provides a combo box of mounted volumes, a list for walking the folder tree and a list of the
 * files in one folder. The controls do not call one another: a chosen volume and an opened folder
 * are announced by signals. Both lists draw their rows through one delegate, which fixes the
 * height and indents by a depth stored in the item. Opening a folder also changes the current
 * directory of the whole process, so relative paths follow it.
 */
#include "app/FolderControls.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace corvalith {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int DirectoryItemHeight = 16;
constexpr int FileItemHeight = 12;
constexpr int IndentPerLevel = 8;

// Rows of one fixed height, indented by their depth in the folder tree.
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // Depth 3 moves a row 24 pixels to the right. File rows store no depth, which reads as 0,
        // so they are not indented.
        indented.rect.adjust(IndentPerLevel * index.data(DepthRole).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }

private:
    int height_;
};

}  // namespace

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        // A mount point can be a single file, which cannot be opened as a folder.
        if (!QFileInfo(volume.rootPath()).isDir()) continue;
        roots.append(volume.rootPath());
    }
    // Several mounts can share one root path.
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
        // "/" sorts first; if both or neither are "/", plain string order decides, which keeps the
        // ordering consistent for std::sort.
        if ((a == "/") != (b == "/")) return a == "/";
        return a < b;
    });
    // The box is never left empty, so index 0 exists for ShowVolumeOf to fall back on.
    if (roots.isEmpty()) roots.append(QDir::rootPath());
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const QString& root : roots) addItem(icon, root, root);
    // `activated` fires on a user's choice and not on setCurrentIndex, so ShowVolumeOf does not
    // emit VolumeChosen.
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit VolumeChosen(itemData(index).toString()); });
}

void DriveComboBox::ShowVolumeOf(const QString& folder) {
    const QString root = QStorageInfo(folder).rootPath();
    int found = findData(root);
    // An unlisted volume falls back to the root entry, then to the first one.
    if (found < 0) found = findData(QDir::rootPath());
    setCurrentIndex(std::max(found, 0));
}

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new FixedRowDelegate(DirectoryItemHeight, this));
    setUniformItemSizes(true);
    setIconSize(QSize(14, 14));
    // The path is taken out of the item beforehand, because Fill deletes every item, including the
    // one clicked.
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenFolder(item->data(PathRole).toString()); });
}

bool DirectoryListBox::OpenFolder(const QString& folder) {
    // Links are resolved here, and a folder that does not exist gives an empty path. Both failures
    // return before anything changes, so the list keeps its old folder.
    const QString path = QDir(folder).canonicalPath();
    if (path.isEmpty() || !QDir::setCurrent(path)) return false;
    // Fill reads directory_, so it is set first; the signal comes last, when the list is complete.
    directory_ = path;
    Fill();
    emit FolderOpened(directory_);
    return true;
}

void DirectoryListBox::Fill() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto add = [this](const QIcon& icon, const QString& text, const QString& path,
                            int depth) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(PathRole, path);
        item->setData(DepthRole, depth);
        return item;
    };

    // The path from the root down to the folder shown.
    QStringList parts = directory_.split('/', Qt::SkipEmptyParts);
    QString path = QStringLiteral("/");
    QListWidgetItem* current = add(open, QStringLiteral("/"), path, 0);
    int depth = 0;
    for (const QString& part : parts) {
        path = QDir(path).filePath(part);
        current = add(open, part, path, ++depth);
    }
    setCurrentItem(current);

    const QDir dir(directory_);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        add(closed, sub, dir.filePath(sub), depth + 1);
    }
    // Done once all rows exist, so that the open folder is in view however many subfolders follow.
    scrollToItem(current);
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new FixedRowDelegate(FileItemHeight, this));
    setUniformItemSizes(true);
    FitFontToRows();
}

void FileListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // FitFontToRows calls setFont, which sends this same event; the flag stops it from calling
    // itself again.
    if (event->type() == QEvent::FontChange && !fitting_) FitFontToRows();
}

// Otherwise the row clips the descenders and the underscores, which lie
// below the baseline.
void FileListBox::FitFontToRows() {
    QFont face = font();
    // A font set in points reports a pixel size of -1, so its line height serves as the starting
    // size.
    int pixels = face.pixelSize() > 0 ? face.pixelSize() : QFontMetrics(face).height();
    // Takes the largest size that fits, trying none below 7; if even 7 is too tall, it stays at 7.
    for (; pixels > 6; --pixels) {
        face.setPixelSize(pixels);
        const QFontMetricsF metrics(face);
        if (metrics.ascent() + metrics.descent() <= FileItemHeight) break;
    }
    if (face == font()) return;
    fitting_ = true;
    setFont(face);
    fitting_ = false;
}

void FileListBox::SetDirectory(const QString& folder) {
    directory_ = folder;
    Update();
}

void FileListBox::Update() {
    // The folder is read afresh and the old selection is lost; the first file, if there is one,
    // becomes current.
    clear();
    const QDir dir(directory_);
    addItems(dir.entryList({QStringLiteral("*")}, QDir::Files, QDir::Name));
    if (count() > 0) setCurrentRow(0);
}

bool FileListBox::SelectFile(const QString& path) {
    const QFileInfo file(path);
    // Canonical paths let a folder reached through a link match the one shown.
    if (QDir(file.absolutePath()).canonicalPath() != QDir(directory_).canonicalPath()) return false;
    // Searches the rows as last read, so a file created since then is not found until Update runs.
    const auto found = findItems(file.fileName(), Qt::MatchExactly);
    if (found.isEmpty()) return false;
    setCurrentItem(found.front());
    scrollToItem(found.front());
    return true;
}

}  // namespace corvalith
