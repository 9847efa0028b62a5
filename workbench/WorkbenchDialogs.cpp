/*
 * Forwards each request to a static QFileDialog or QMessageBox function, which blocks in its own
 * event loop until the user answers; a cancelled file dialog gives a null QString, which isEmpty()
 * also reports.
 */
#include "workbench/WorkbenchDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace corvalith {

QString QtWorkbenchDialogs::OpenFile(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtWorkbenchDialogs::SaveFile(QWidget* parent, const QString& title,
                                     const QString& suggestion, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, suggestion, filter);
}

void QtWorkbenchDialogs::ShowError(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

bool QtWorkbenchDialogs::Ask(QWidget* parent, const QString& title, const QString& question) {
    // Closing the box with Escape counts as no, since the result is then not Yes.
    return QMessageBox::question(parent, title, question) == QMessageBox::Yes;
}

UnsavedAnswer QtWorkbenchDialogs::AskToSave(QWidget* parent, const QString& title,
                                            const QString& question) {
    switch (QMessageBox::warning(parent, title, question,
                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                 QMessageBox::Save)) {
        case QMessageBox::Save: return UnsavedAnswer::Save;
        case QMessageBox::Discard: return UnsavedAnswer::Discard;
        // Escape or closing the box lands here, so leaving without a choice is reported as Cancel
        // and never as Discard.
        default: return UnsavedAnswer::Cancel;
    }
}

}  // namespace corvalith
