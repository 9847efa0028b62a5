#pragma once

#include <QString>

class QWidget;

namespace corvalith {

// The workbench's file dialogs and boxes, so that tests answer them instead
// of a user. None of them comes up while typing.
enum class UnsavedAnswer { Save, Discard, Cancel };

class WorkbenchDialogs {
public:
    virtual ~WorkbenchDialogs() = default;
    // Empty when cancelled.
    virtual QString OpenFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) = 0;
    virtual QString SaveFile(QWidget* parent, const QString& title, const QString& suggestion,
                             const QString& filter) = 0;
    virtual void ShowError(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for yes.
    virtual bool Ask(QWidget* parent, const QString& title, const QString& question) = 0;
    // Save, Discard or Cancel for unsaved changes.
    virtual UnsavedAnswer AskToSave(QWidget* parent, const QString& title,
                                    const QString& question) = 0;
};

// Qt's own dialogs.
class QtWorkbenchDialogs final : public WorkbenchDialogs {
public:
    QString OpenFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& filter) override;
    QString SaveFile(QWidget* parent, const QString& title, const QString& suggestion,
                     const QString& filter) override;
    void ShowError(QWidget* parent, const QString& title, const QString& text) override;
    bool Ask(QWidget* parent, const QString& title, const QString& question) override;
    UnsavedAnswer AskToSave(QWidget* parent, const QString& title,
                            const QString& question) override;
};

}  // namespace corvalith
