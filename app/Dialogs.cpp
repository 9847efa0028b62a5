#include "app/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>
#include <cstdio>

namespace corvalith {

namespace {

const QString BoxTitle = QStringLiteral("Corvalith");

void PrintLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Title bars use a larger, often bold face, and hold an icon and up to three
// buttons beside the title.
constexpr double TitleFaceAllowance = 1.4;
constexpr int TitleBarButtons = 4 * 28;

// Where a text below the message says which field or file, the box is wide
// enough for a field's label or a path on one or two lines.
constexpr int DetailsWidth = 420;

// A box sized to its text alone is too narrow for a short message's title.
void ShowBox(QMessageBox& box) {
    int width = MessageBoxMinimumWidth(box.windowTitle());
    if (!box.informativeText().isEmpty()) width = std::max(width, DetailsWidth);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

}  // namespace

int MessageBoxMinimumWidth(const QString& title) {
    QFont face = QApplication::font();
    face.setBold(true);
    const double text = QFontMetricsF(face).horizontalAdvance(title) * TitleFaceAllowance;
    return static_cast<int>(text) + TitleBarButtons;
}

void StandardDialogs::ShowMessage(QWidget* parent, const QString& text) {
    ShowDetailedMessage(parent, text, QString());
}

void StandardDialogs::ShowDetailedMessage(QWidget* parent, const QString& text,
                                          const QString& details) {
    QMessageBox box(QMessageBox::NoIcon, BoxTitle, text, QMessageBox::Ok, parent);
    box.setInformativeText(details);
    ShowBox(box);
}

void StandardDialogs::ShowError(QWidget* parent, const QString& text, const QString& explanation) {
    QMessageBox box(QMessageBox::Critical, BoxTitle, text, QMessageBox::Ok, parent);
    box.setInformativeText(explanation);
    ShowBox(box);
}

QStringList StandardDialogs::ChooseFiles(QWidget* parent, const QString& startFolder,
                                         const QString& filter) {
    QFileDialog dialog(parent, QString(), startFolder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

void StandardDialogs::ShowModal(QDialog& dialog) { dialog.exec(); }

void ConsoleDialogs::ShowMessage(QWidget* /*parent*/, const QString& text) {
    anyShown_ = true;
    PrintLine(text);
}

void ConsoleDialogs::ShowDetailedMessage(QWidget* /*parent*/, const QString& text,
                                         const QString& details) {
    anyShown_ = true;
    PrintLine(text);
    if (!details.isEmpty()) PrintLine(details);
}

void ConsoleDialogs::ShowError(QWidget* /*parent*/, const QString& text,
                               const QString& explanation) {
    anyShown_ = true;
    PrintLine(text);
    if (!explanation.isEmpty()) PrintLine(explanation);
}

QStringList ConsoleDialogs::ChooseFiles(QWidget* /*parent*/, const QString& /*startFolder*/,
                                        const QString& /*filter*/) {
    return {};
}

void ConsoleDialogs::ShowModal(QDialog& /*dialog*/) {}

}  // namespace corvalith
