#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "app/Dialogs.h"
#include "datafile/DataFile.h"
#include "solver/ProblemData.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvalith {

class BevelPanel;
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class RadioGroup;
class TFinishForm;

inline constexpr int EditCount = 17;
inline constexpr int ClientWidth = 722;
inline constexpr int ClientHeight = 465;
inline constexpr int OuterWidth = 730;
inline constexpr int OuterHeight = 499;

// The decimal symbol of the regional settings, "." when it is not one byte.
char RegionalDecimalSeparator();

// The main window: the sixteen input fields, the viscosity unit, the folder
// and name of the report, the die picture and the buttons that calculate,
// load a data file and close.
class RIVurMainForm final : public QWidget {
    Q_OBJECT

public:
    // `decimalSeparator` reads the fields, writes the report and writes the
    // fields' default texts.
    explicit RIVurMainForm(char decimalSeparator,
                           std::unique_ptr<Dialogs> dialogs = std::make_unique<StandardDialogs>(),
                           QWidget* parent = nullptr);
    ~RIVurMainForm() override;

    char DecimalSeparator() const { return separator_; }
    QLineEdit* Edit(int k) const { return edits_[static_cast<std::size_t>(k - 1)]; }
    QLabel* Label(int k) const { return labels_[static_cast<std::size_t>(k - 1)]; }
    TFinishForm* FinishForm() const { return FinishForm_; }

    // Event handlers.
    void BitBtn1Click();
    void InputDataClick();
    void RadioGroup1Click();
    // Up and Down move the focus along the ring of tab stops; true when the
    // key was consumed.
    bool FormKeyDown(QKeyEvent* event);

    // Reads a data file and fills the fields, as InputDataClick does with
    // the file chosen in its dialog.
    void LoadDataFile(const QString& path);
    // Fills the fields from the lines last read.
    void ApplyDataLines();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControls();
    void CreateInputGroup();
    void CreateFolderControls();
    void InstallKeyPreview();
    void ShowMessage(const std::string& text);
    void FocusRefusedField(int field);
    void FitFrameAndCentre();

    // The tab ring.
    std::vector<QWidget*> TabRing() const;
    int RingPosition(const QWidget* widget) const;
    void FocusRingNeighbour(int from, bool next);
    void FocusControl(QWidget* widget, bool forward);

    BevelPanel* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
    DriveComboBox* DriveComboBox1 = nullptr;
    DirectoryListBox* DirectoryListBox1 = nullptr;
    FileListBox* FileListBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QPushButton* InputData = nullptr;
    QLabel* Label17 = nullptr;
    std::array<QLineEdit*, EditCount> edits_{};
    std::array<QLabel*, FieldCount> labels_{};
    TFinishForm* FinishForm_ = nullptr;

    std::unique_ptr<Dialogs> dialogs_;
    char separator_;
    bool shown_ = false;
    bool frameChecked_ = false;
    // The data of the last calculation and the data file last read.
    std::unique_ptr<ProblemData> problemData_;
    std::string dataFileName_;
    DataLines dataLines_;
};

}  // namespace corvalith
