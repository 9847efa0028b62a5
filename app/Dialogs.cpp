#include "app/Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>

namespace corvalith {

namespace {

const QString BoxTitle = QStringLiteral("Corvalith");

void PrintLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

void StandardDialogs::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, BoxTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void StandardDialogs::ShowError(QWidget* parent, const QString& text, const QString& explanation) {
    QMessageBox box(QMessageBox::Critical, BoxTitle, text, QMessageBox::Ok, parent);
    box.setInformativeText(explanation);
    box.exec();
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
