#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/Dialogs.h"

namespace corvalith::test {

// Answers the window's boxes and its file dialog instead of a user, and
// remembers what they were asked.
class RecordingDialogs final : public Dialogs {
public:
    struct Error {
        QString Text;
        QString Explanation;
    };

    void ShowMessage(QWidget* /*parent*/, const QString& text) override {
        Messages.push_back(text);
        Details.emplace_back();
    }
    void ShowDetailedMessage(QWidget* /*parent*/, const QString& text,
                             const QString& details) override {
        Messages.push_back(text);
        Details.push_back(details);
    }
    void ShowError(QWidget* /*parent*/, const QString& text, const QString& explanation) override {
        Errors.push_back({text, explanation});
    }
    QStringList ChooseFiles(QWidget* /*parent*/, const QString& startFolder,
                            const QString& filter) override {
        StartFolders.push_back(startFolder);
        Filters.push_back(filter);
        return Chosen;
    }
    void ShowModal(QDialog& dialog) override {
        ModalTitles.push_back(dialog.windowTitle());
        if (WhileModal) WhileModal();
    }

    std::vector<QString> Messages;
    // The text below each message, empty where there is none.
    std::vector<QString> Details;
    std::vector<Error> Errors;
    std::vector<QString> StartFolders;
    std::vector<QString> Filters;
    std::vector<QString> ModalTitles;
    // What the file dialog returns; empty as if cancelled.
    QStringList Chosen;
    // Runs while a modal dialog of the program's own would be up.
    std::function<void()> WhileModal;
};

// Fails a test instead of letting it hang when a real modal window comes up:
// every box is meant to go through RecordingDialogs.
class ModalGuard {
public:
    ModalGuard() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen_.push_back(QStringLiteral("%1 \"%2\"")
                                    .arg(modal->metaObject()->className(), modal->windowTitle()));
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                } else {
                    modal->close();
                }
            }
        });
        timer_.start();
    }
    // The modal windows that came up, empty when none did.
    QString Seen() const { return seen_.join(QStringLiteral(", ")); }

private:
    QTimer timer_;
    QStringList seen_;
};

// A fresh temporary folder as the current directory for one test.
class ScratchFolder {
public:
    ScratchFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(Path()); }
    ~ScratchFolder() { QDir::setCurrent(previous_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    QString Path() const { return QDir(dir_.path()).canonicalPath(); }
    QString FilePath(const QString& name) const { return QDir(Path()).filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace corvalith::test
