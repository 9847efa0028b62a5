#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace corvalith {

// Every modal box and the file-open dialog of the window go through this, so
// that tests can answer them while a user sees the real dialogs.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The program's own message: a modal box with one OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The same box with `details` below the text, such as which file and why.
    virtual void ShowDetailedMessage(QWidget* parent, const QString& text,
                                     const QString& details) = 0;
    // A fault that ended a calculation: the error text and, below it, where
    // it arose and what it means (may be empty).
    virtual void ShowError(QWidget* parent, const QString& text, const QString& explanation) = 0;
    // The full paths the user chose; empty when the dialog was cancelled.
    virtual QStringList ChooseFiles(QWidget* parent, const QString& startFolder,
                                    const QString& filter) = 0;
    // Shows a dialog of the program's own modally until the user closes it.
    virtual void ShowModal(QDialog& dialog) = 0;
};

// QMessageBox, QFileDialog and QDialog::exec.
class StandardDialogs final : public Dialogs {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowDetailedMessage(QWidget* parent, const QString& text, const QString& details) override;
    void ShowError(QWidget* parent, const QString& text, const QString& explanation) override;
    QStringList ChooseFiles(QWidget* parent, const QString& startFolder,
                            const QString& filter) override;
    void ShowModal(QDialog& dialog) override;
};

// The narrowest a message box may be so that a window manager's title bar,
// with its buttons, shows `title` whole.
int MessageBoxMinimumWidth(const QString& title);

// For runs without a user: messages go to standard error, nothing is chosen
// and no dialog waits.
class ConsoleDialogs final : public Dialogs {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowDetailedMessage(QWidget* parent, const QString& text, const QString& details) override;
    void ShowError(QWidget* parent, const QString& text, const QString& explanation) override;
    QStringList ChooseFiles(QWidget* parent, const QString& startFolder,
                            const QString& filter) override;
    void ShowModal(QDialog& dialog) override;
    bool AnyShown() const { return anyShown_; }

private:
    bool anyShown_ = false;
};

}  // namespace corvalith
