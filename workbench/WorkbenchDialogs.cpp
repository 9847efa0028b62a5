#include "workbench/WorkbenchDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace corvalith {

QString StandardDialogs::OpenFile(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString StandardDialogs::SaveFile(QWidget* parent, const QString& title, const QString& suggestion,
                                  const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, suggestion, filter);
}

void StandardDialogs::ShowError(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

bool StandardDialogs::Ask(QWidget* parent, const QString& title, const QString& question) {
    return QMessageBox::question(parent, title, question) == QMessageBox::Yes;
}

}  // namespace corvalith
