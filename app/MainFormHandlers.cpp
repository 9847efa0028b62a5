// The handlers of the main window that reach into the core: the calculation,
// the data-file loader and the viscosity-unit switch.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <vector>

#include "app/FinishForm.h"
#include "app/FolderControls.h"
#include "app/MainForm.h"
#include "app/RadioGroup.h"
#include "report/ReportStore.h"
#include "solver/Calculation.h"
#include "solver/Errors.h"

namespace corvalith {

namespace {

const QString DataFileFilter = QStringLiteral("Text Files (*.txt)");

// The calculation's and the loader's own messages, in the window's boxes.
class WindowMessages final : public MessageSink {
public:
    WindowMessages(Dialogs& dialogs, QWidget* parent, const DiskReportStore* store = nullptr)
        : dialogs_(dialogs), parent_(parent), store_(store) {}
    void ShowMessage(const std::string& text) override {
        const QString shown = QString::fromStdString(text);
        // A report that could not be opened: which file and why, below the text.
        if (store_ != nullptr && text == FileCanNotOpenMessage && !store_->FailedPath().empty()) {
            dialogs_.ShowDetailedMessage(
                parent_, shown,
                QStringLiteral("The report file \"%1\" could not be opened: %2.")
                    .arg(QFile::decodeName(store_->FailedPath().c_str()),
                         QString::fromLocal8Bit(store_->FailureReason().c_str())));
            return;
        }
        dialogs_.ShowMessage(parent_, shown);
    }

private:
    Dialogs& dialogs_;
    QWidget* parent_;
    const DiskReportStore* store_;
};

// Messages held back until the window shows what the handler changed.
class HeldMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { texts_.push_back(text); }
    void Release(MessageSink& to) const {
        for (const auto& text : texts_) to.ShowMessage(text);
    }

private:
    std::vector<std::string> texts_;
};

}  // namespace

void RIVurMainForm::ShowMessage(const std::string& text) {
    dialogs_->ShowMessage(this, QString::fromStdString(text));
}

void RIVurMainForm::BitBtn1Click() {
    CalculationInput input;
    for (int k = 1; k <= FieldCount; ++k) {
        input.Fields[static_cast<std::size_t>(k - 1)] = Edit(k)->text().toStdString();
    }
    input.ViscosityUnitIndex = RadioGroup1->ItemIndex();
    input.ResultFileName = QFile::encodeName(Edit(17)->text()).toStdString();
    input.DecimalSeparator = separator_;

    DiskReportStore store;
    WindowMessages messages(*dialogs_, this, &store);
    CalculationResult result;
    try {
        result = RunCalculation(input, *problemData_, messages, store);
    } catch (const CalculationError& error) {
        dialogs_->ShowError(this, QString::fromStdString(error.BoxText()),
                            QString::fromStdString(error.Explanation()));
        FocusRefusedField(error.Field());
        return;
    }
    if (result.Outcome == CalculationOutcome::InputRefused) FocusRefusedField(12);
    if (result.Outcome != CalculationOutcome::Finished) return;
    dialogs_->ShowModal(*FinishForm_);
    FileListBox1->Update();
    FileListBox1->SelectFile(QFileInfo(QDir::current(), Edit(17)->text()).absoluteFilePath());
}

// The user corrects the field the calculation refused without looking for it.
void RIVurMainForm::FocusRefusedField(int field) {
    if (field < 1 || field > FieldCount || !Edit(field)->isEnabled()) return;
    Edit(field)->setFocus(Qt::OtherFocusReason);
    Edit(field)->selectAll();
}

void RIVurMainForm::RadioGroup1Click() {
    Label(14)->setText(QString::fromLatin1(ViscosityLabel(RadioGroup1->ItemIndex() == 0 ? 0 : 1)));
    Label(14)->adjustSize();
}

void RIVurMainForm::InputDataClick() {
    const QStringList chosen =
        dialogs_->ChooseFiles(this, DirectoryListBox1->Directory(), DataFileFilter);
    if (chosen.size() != 1) {
        ShowMessage(SelectOneDataFileMessage);
        return;
    }
    LoadDataFile(chosen.front());
}

void RIVurMainForm::LoadDataFile(const QString& path) {
    dataFileName_ = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    const auto lines = ReadDataLines(dataFileName_);
    if (!lines) {
        ShowMessage(DataFileCanNotOpenMessage);
        return;
    }
    dataLines_ = *lines;
    ApplyDataLines();
}

void RIVurMainForm::ApplyDataLines() {
    InputFields fields;
    for (int k = 1; k <= FieldCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        fields.Texts[i] = Edit(k)->text().toStdString();
        fields.Enabled[i] = Edit(k)->isEnabled();
    }
    fields.UnitIndex = RadioGroup1->ItemIndex();

    HeldMessages held;
    corvalith::ApplyDataLines(dataLines_, dataFileName_, fields, held);

    // Whatever the outcome, the fields hold what the rules leave in the window.
    for (int k = 1; k <= FieldCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        if (!Edit(k)->isEnabled()) continue;
        Edit(k)->setText(QString::fromStdString(fields.Texts[i]));
        // An edit box shows a value it is given from its start, not its tail.
        Edit(k)->setCursorPosition(0);
    }
    if (fields.UnitIndex != RadioGroup1->ItemIndex()) {
        RadioGroup1->SetItemIndex(fields.UnitIndex);
        RadioGroup1Click();
    }
    WindowMessages messages(*dialogs_, this);
    held.Release(messages);
}

}  // namespace corvalith
