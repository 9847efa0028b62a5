// The main window driven by keys and clicks under the offscreen platform.
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTest>
#include <memory>

#include "app/FolderControls.h"
#include "app/MainForm.h"
#include "app/RadioGroup.h"
#include "app/viewer/ReportViewer.h"
#include "report/ReportStore.h"
#include "solver/Calculation.h"
#include "tests/gui/GuiFixture.h"

namespace corvalith::test {

namespace {

// The two captions of Label14, which change with the selected unit.
const QString PaSecondLabel = QStringLiteral("Standard Viscosity of Fluid (Pa.s)");
const QString GfLabel = QStringLiteral("Standard Viscosity of Fluid (gf.s/cm2)");

// A file that cannot be opened gives an empty array, just as an empty file does. A test that
// compares two files should therefore check that one of them is not empty.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces an existing file. True only when it could be opened and every byte was accepted.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The window's default field texts as Qt strings, in field order.
QStringList DefaultTexts(char separator) {
    QStringList texts;
    for (const auto& text : DefaultFieldTexts(separator)) texts << QString::fromStdString(text);
    return texts;
}

// A data file of 17 lines whose values are `values`, CR LF.
QByteArray DataFile(const QStringList& values) {
    QByteArray bytes;
    for (int k = 0; k < values.size(); ++k) {
        bytes += QStringLiteral("Line %1 = %2\r\n").arg(k + 1).arg(values[k]).toUtf8();
    }
    return bytes;
}

}  // namespace

// Qt Test runs the private slots as tests, in the order declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, with init() before and
// cleanup() after each row. Every row thus gets a new window, a new scratch folder and empty
// dialog records. The tests act on the window by clicks and keys, then check the recorded dialogs,
// the fields and the files.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyNavigation_data();
    void keyNavigation();
    void unitSwitchChangesOnlyTheLabel();
    void enterInEdit3StartsTheCalculation();
    void calculationWritesIntoTheChosenFolder_data();
    void calculationWritesIntoTheChosenFolder();
    void loadOutcomes_data();
    void loadOutcomes();
    void filesThatNeverEndGiveTheDataFileMessage_data();
    void filesThatNeverEndGiveTheDataFileMessage();
    void refusedDivisionCountLeavesTheReport_data();
    void refusedDivisionCountLeavesTheReport();
    void doubleClickedReportOpensTheViewer();
    void refusedFieldIsNamedAndFocused_data();
    void refusedFieldIsNamedAndFocused();
    void reportThatCannotBeOpenedIsNamed();
    void fileNamesStayWholeInTheirRows_data();
    void fileNamesStayWholeInTheirRows();
    void finishedReportIsSelected_data();
    void finishedReportIsSelected();
    void messageBoxShowsItsTitleWhole_data();
    void messageBoxShowsItsTitleWhole();

private:
    // A window on a scratch folder, with the given decimal separator.
    void OpenWindow(char separator);
    // Looks a control up by object name. A wrong name is an error in the test itself, so it aborts
    // the run; QVERIFY could not be used here, since it returns without a value.
    template <typename T = QWidget>
    T* Control(const QString& name) const {
        T* control = form_->findChild<T*>(name);
        if (control == nullptr) qFatal("no control %s", qPrintable(name));
        return control;
    }
    QStringList FieldTexts() const;
    int UnitIndex() const { return Control<RadioGroup>("RadioGroup1")->ItemIndex(); }

    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<RIVurMainForm> form_;
    // Not owned: the window holds the dialogs. The pointer is valid only as long as form_ is, and
    // OpenWindow renews both together.
    RecordingDialogs* dialogs_ = nullptr;
};

// One fixed style, so that row heights, fonts and focus behavior do not depend on the desktop the
// tests run on.
void MainFormTest::initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void MainFormTest::init() {
    // The guard comes first, so it is already watching when the window opens. The folder and its
    // contents follow, because the window takes the current directory and lists its files when it
    // is built.
    guard_ = std::make_unique<ModalGuard>();
    scratch_ = std::make_unique<ScratchFolder>();
    QVERIFY(WriteBytes(scratch_->FilePath("notes.txt"), "notes\r\n"));
    QVERIFY(QDir(scratch_->Path()).mkdir("reports"));
    OpenWindow('.');
}

// The window goes before the folder it works in. The guard's list is read before the guard is
// destroyed, and the check comes last because a failing QVERIFY2 returns at once and would skip
// the remaining resets.
void MainFormTest::cleanup() {
    form_.reset();
    scratch_.reset();
    const QString seen = guard_->Seen();
    guard_.reset();
    QVERIFY2(seen.isEmpty(), qPrintable("unexpected modal window: " + seen));
}

void MainFormTest::OpenWindow(char separator) {
    // Also called by tests that need another separator, after init() has opened a window; that one
    // is closed before its successor appears.
    form_.reset();
    auto dialogs = std::make_unique<RecordingDialogs>();
    // Taken before the move, which leaves the unique_ptr empty.
    dialogs_ = dialogs.get();
    form_ = std::make_unique<RIVurMainForm>(separator, std::move(dialogs));
    form_->show();
    // Focus checks and key events need an active window, and no user is there to click on it.
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

// The edits are numbered from 1, so the text of Edit(k) is at index k - 1 of the list.
QStringList MainFormTest::FieldTexts() const {
    QStringList texts;
    for (int k = 1; k <= FieldCount; ++k) texts << form_->Edit(k)->text();
    return texts;
}

void MainFormTest::keyNavigation_data() {
    // The modifiers column has type Qt::KeyboardModifiers and the key column int, so single
    // modifiers and keys are converted in the rows: Qt Test requires each value to have exactly
    // its column's type.
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("expected");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("Down in Edit5 reaches Edit6")
        << "Edit5" << int(Qt::Key_Down) << none << 1 << "Edit6";
    QTest::newRow("Up in Edit6 reaches Edit5")
        << "Edit6" << int(Qt::Key_Up) << none << 1 << "Edit5";
    QTest::newRow("Shift+Down acts as Down")
        << "Edit5" << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << "Edit6";
    QTest::newRow("Ctrl+Up acts as Up")
        << "Edit6" << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << "Edit5";
    // The fields after Edit13 do not take the focus, so the next stop is the radio button of the
    // selected unit, not the first one of the group.
    QTest::newRow("Down in Edit13 skips the fluid fields to Pa.s")
        << "Edit13" << int(Qt::Key_Down) << none << 1 << "RadioGroup1Item1";
    // The same key with unit 0 selected ends on the other button.
    QTest::newRow("Down in Edit13 reaches gf.s/cm2 when it is selected")
        << "Edit13" << int(Qt::Key_Down) << none << 0 << "RadioGroup1Item0";
    // Backward the fields form a ring of their own: from the first one, Up goes to Edit13.
    QTest::newRow("Up in Edit1 reaches Edit13, the last field that takes the focus")
        << "Edit1" << int(Qt::Key_Up) << none << 1 << "Edit13";
    QTest::newRow("Down in DriveComboBox1 reaches DirectoryListBox1")
        << "DriveComboBox1" << int(Qt::Key_Down) << none << 1 << "DirectoryListBox1";
    QTest::newRow("Up in DirectoryListBox1 reaches DriveComboBox1")
        << "DirectoryListBox1" << int(Qt::Key_Up) << none << 1 << "DriveComboBox1";
    QTest::newRow("Down in FileListBox1 reaches Edit17")
        << "FileListBox1" << int(Qt::Key_Down) << none << 1 << "Edit17";
    QTest::newRow("Down in Edit17 reaches InputData")
        << "Edit17" << int(Qt::Key_Down) << none << 1 << "InputData";
    QTest::newRow("Up in Edit17 reaches FileListBox1")
        << "Edit17" << int(Qt::Key_Up) << none << 1 << "FileListBox1";
    // Tab and Shift+Tab must visit the controls in the same order as the arrow keys.
    QTest::newRow("Tab in Edit13 follows the same ring")
        << "Edit13" << int(Qt::Key_Tab) << none << 1 << "RadioGroup1Item1";
    QTest::newRow("Shift+Tab on the unit goes back to Edit13")
        << "RadioGroup1Item1" << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1
        << "Edit13";
    // InputData is the end of the ring and BitBtn1 its beginning.
    QTest::newRow("Tab on InputData wraps to BitBtn1")
        << "InputData" << int(Qt::Key_Tab) << none << 1 << "BitBtn1";
}

// The focused control never sees the key: its text, selection in a list or
// chosen volume stays; the field reached has its whole text selected.
void MainFormTest::keyNavigation() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, unit);
    QFETCH(QString, expected);

    // Set before the key is sent, since the selected unit decides which radio button can be
    // reached.
    Control<RadioGroup>("RadioGroup1")->SetItemIndex(unit);
    QWidget* start = Control(from);
    start->setFocus(Qt::OtherFocusReason);
    // Makes sure the starting point really took the focus; otherwise the later comparison would
    // say nothing about the key.
    QCOMPARE(QApplication::focusWidget(), start);
    // What the key could have changed in the starting control: the text of an edit, the row of a
    // list or the entry of a combo box. Other controls give an empty text both times, so the
    // comparison passes.
    const auto state = [start] {
        if (auto* edit = qobject_cast<QLineEdit*>(start)) return edit->text();
        if (auto* list = qobject_cast<QListWidget*>(start))
            return QString::number(list->currentRow());
        if (auto* box = qobject_cast<QComboBox*>(start))
            return QString::number(box->currentIndex());
        return QString();
    };
    const QString before = state();
    // The folder controls can change the current directory, so it is compared as well.
    const QString folder = QDir::currentPath();

    QTest::keyClick(start, Qt::Key(key), modifiers);

    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused != nullptr);
    QCOMPARE(focused->objectName(), expected);
    QCOMPARE(state(), before);
    QCOMPARE(QDir::currentPath(), folder);
    // Only edits have a text to select; for buttons and lists this check does not apply.
    if (auto* edit = qobject_cast<QLineEdit*>(focused))
        QCOMPARE(edit->selectedText(), edit->text());
    // Moving the focus must neither show a message nor start a calculation.
    QVERIFY(dialogs_->Messages.empty());
    QVERIFY(dialogs_->ModalTitles.empty());
}

void MainFormTest::unitSwitchChangesOnlyTheLabel() {
    auto* label14 = Control<QLabel>("Label14");
    const QStringList texts = FieldTexts();
    QCOMPARE(label14->text(), PaSecondLabel);

    QTest::mouseClick(Control("RadioGroup1Item0"), Qt::LeftButton);
    QCOMPARE(UnitIndex(), 0);
    QCOMPARE(label14->text(), GfLabel);
    // The number stays as it was: switching the unit changes the caption and converts nothing.
    QCOMPARE(form_->Edit(14)->text(), QStringLiteral("1372.9"));

    QTest::mouseClick(Control("RadioGroup1Item1"), Qt::LeftButton);
    QCOMPARE(UnitIndex(), 1);
    QCOMPARE(label14->text(), PaSecondLabel);
    // After switching there and back, every field still has its first text.
    QCOMPARE(FieldTexts(), texts);
}

void MainFormTest::enterInEdit3StartsTheCalculation() {
    QLineEdit* edit3 = form_->Edit(3);
    edit3->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(edit3, Qt::Key_Return);

    // The finish dialog is only recorded, not shown, so its title proves that the run got to the
    // end. It is compared letter for letter with the window's own text.
    QCOMPARE(dialogs_->ModalTitles, std::vector<QString>{QStringLiteral("Finsh")});
    QVERIFY(dialogs_->Messages.empty());
    QVERIFY(dialogs_->Errors.empty());
    QVERIFY(QFile::exists(scratch_->FilePath("result.txt")));
    // Return must start the run without altering the field it was pressed in.
    QCOMPARE(edit3->text(), QStringLiteral("0.20"));
}

void MainFormTest::calculationWritesIntoTheChosenFolder_data() {
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("reference");

    QTest::newRow("point, as the command line's golden report")
        << '.' << QStringLiteral(CORVALITH_GOLDEN_DIR "/default.report.txt");
    // No golden report exists for the comma, so this row relies on the comparison with the direct
    // calculation alone.
    QTest::newRow("comma from the regional settings") << ',' << QString();
}

// Double-clicking a folder makes it the current directory; the report goes
// there and is listed once the finish dialog is closed.
void MainFormTest::calculationWritesIntoTheChosenFolder() {
    QFETCH(char, separator);
    QFETCH(QString, reference);
    // The separator is given to the window's constructor, so the window from init() cannot be
    // reused.
    OpenWindow(separator);

    auto* folders = Control<QListWidget>("DirectoryListBox1");
    const auto items = folders->findItems(QStringLiteral("reports"), Qt::MatchExactly);
    // A missing folder would leave no item to click on, so the count is checked before front() is
    // used.
    QCOMPARE(items.size(), 1);
    // A real double-click: press and release, then the double-click press.
    const QPoint where = folders->visualItemRect(items.front()).center();
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, where);
    // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, where);
    const QString reports = QDir(scratch_->Path()).filePath(QStringLiteral("reports"));
    // The scratch path is canonical, so a temporary directory reached through a symbolic link
    // still compares equal to the current path.
    QCOMPARE(QDir::currentPath(), reports);

    auto* files = Control<QListWidget>("FileListBox1");
    // Starts as true so that the check below fails if the finish dialog never came up and the
    // callback never ran.
    bool listedWhileFinishShown = true;
    // Runs inside the recorded ShowModal call, while a real dialog would still be open. At that
    // moment the report must not be in the list yet.
    dialogs_->WhileModal = [&] {
        listedWhileFinishShown = !files->findItems("result.txt", Qt::MatchExactly).isEmpty();
    };
    QTest::mouseClick(Control("BitBtn1"), Qt::LeftButton);

    QCOMPARE(dialogs_->ModalTitles, std::vector<QString>{QStringLiteral("Finsh")});
    QVERIFY(dialogs_->Messages.empty());
    QVERIFY(dialogs_->Errors.empty());
    QVERIFY(!listedWhileFinishShown);
    QCOMPARE(files->findItems("result.txt", Qt::MatchExactly).size(), 1);

    // The same inputs through the command line's entry point.
    CalculationInput input;
    // The separator must go into both the default texts and the input, or the fields could not be
    // read back as numbers.
    input.Fields = DefaultFieldTexts(separator);
    input.DecimalSeparator = separator;
    ProblemData pd;
    MemoryReportStore expected;
    // This run must finish without any message; one that comes anyway fails the test with its
    // text.
    struct : MessageSink {
        void ShowMessage(const std::string& text) override { QFAIL(text.c_str()); }
    } noMessages;
    QVERIFY(RunCalculation(input, pd, noMessages, expected).Outcome ==
            CalculationOutcome::Finished);

    // Compared as bytes, so line endings and encoding count too.
    const QByteArray written = ReadBytes(QDir(reports).filePath("result.txt"));
    QCOMPARE(written, QByteArray::fromStdString(expected.Text()));
    if (!reference.isEmpty()) {
        const QByteArray golden = ReadBytes(reference);
        // An unreadable golden file gives an empty array; checking it first makes the cause plain.
        QVERIFY(!golden.isEmpty());
        QCOMPARE(written, golden);
    }
}

void MainFormTest::loadOutcomes_data() {
    QTest::addColumn<QByteArray>("file");     // written as data.txt unless null
    QTest::addColumn<QStringList>("chosen");  // the dialog's answer; %1 is the scratch folder
    QTest::addColumn<int>("startUnit");
    QTest::addColumn<QString>("message");    // empty when none; %1 is the chosen path
    QTest::addColumn<QStringList>("texts");  // empty when the fields stay as they were
    QTest::addColumn<int>("unit");

    const QStringList one = {QStringLiteral("%1/data.txt")};
    const QStringList defaults = DefaultTexts('.');
    QStringList values = defaults;
    values << QStringLiteral("1");
    const QByteArray sample = ReadBytes(QStringLiteral(CORVALITH_GOLDEN_DIR "/default.dat.txt"));

    QTest::newRow("sample file restores the defaults and Pa.s")
        << sample << one << 0 << QString() << defaults << 1;
    // The field must hold the long text digit by digit, which it could not after a conversion to
    // double and back.
    QStringList longValue = values;
    longValue[0] = QStringLiteral("32.50000000000000000000066546993");
    QStringList longTexts = defaults;
    longTexts[0] = longValue[0];
    QTest::newRow("long value") << DataFile(longValue) << one << 0 << QString() << longTexts << 1;

    QStringList gf = {"30 cm", "0.5", "0.3", "0.25", "9",  "4",  "5",   "5", "2",
                      "2.5",   "1.5", "",    "10",   "99", "99", "0.5", "0"};
    QStringList gfTexts = {"30", "0.5", "0.3", "0.25", "9", "4", "5",
                           "5",  "2",   "2.5", "1.5",  "",  "10"};
    // The first 13 texts come from the file; from field 14 on the defaults stay.
    gfTexts << defaults.mid(13);
    QTest::newRow("unit 0 selects gf.s/cm2, fluid fields keep their texts")
        << DataFile(gf) << one << 1 << QString() << gfTexts << 0;

    QStringList badUnit = gf;
    badUnit[16] = QStringLiteral("2");
    QTest::newRow("line 17 gives 2: fields filled, unit kept")
        << DataFile(badUnit) << one << 1 << QStringLiteral("Input Data No.17 is not correct!")
        << gfTexts << 1;

    QByteArray noEquals = DataFile(values);
    // Only this one line loses its equals sign; the other sixteen stay valid, and still the whole
    // file is refused.
    noEquals.replace("Line 5 = 8.0", "Line 5 : 8.0");
    const QString notData = QStringLiteral("\"%1\" is not a correct data file!");
    QTest::newRow("fifth line without =") << noEquals << one << 0 << notData << QStringList() << 0;
    QTest::newRow("sixteen lines")
        << DataFile(values.mid(0, 16)) << one << 0 << notData << QStringList() << 0;

    const QString selectOne = QStringLiteral("Select one data file! Please try again.");
    // The file is there and valid, but an empty answer from the dialog counts as no choice.
    QTest::newRow("dialog cancelled")
        << DataFile(values) << QStringList() << 0 << selectOne << QStringList() << 0;
    // Both files exist, so it is the number of files that is refused and not their contents.
    QTest::newRow("two files chosen")
        << DataFile(values) << QStringList{"%1/data.txt", "%1/notes.txt"} << 0 << selectOne
        << QStringList() << 0;
    // The null array means that nothing is written, and missing.txt does not exist in the fresh
    // folder.
    QTest::newRow("file cannot be opened")
        << QByteArray() << QStringList{"%1/missing.txt"} << 0
        << QStringLiteral("Data file can not open!") << QStringList() << 0;
}

void MainFormTest::loadOutcomes() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, chosen);
    QFETCH(int, startUnit);
    QFETCH(QString, message);
    QFETCH(QStringList, texts);
    QFETCH(int, unit);

    // Null, not merely empty: an empty array would still create data.txt with no content.
    if (!file.isNull()) QVERIFY(WriteBytes(scratch_->FilePath("data.txt"), file));
    // The scratch folder differs from run to run, so the rows carry a placeholder that is filled
    // in only here.
    for (QString& path : chosen) path = path.arg(scratch_->Path());
    dialogs_->Chosen = chosen;
    // Fields that no file gives, so that a change shows.
    for (int k = 1; k <= 13; ++k) form_->Edit(k)->setText(QStringLiteral("typed%1").arg(k));
    Control<RadioGroup>("RadioGroup1")->SetItemIndex(startUnit);
    // Taken after the typing, so that a refused file is compared with the typed texts and not with
    // the defaults.
    const QStringList before = FieldTexts();
    const QString labelBefore = Control<QLabel>("Label14")->text();

    QTest::mouseClick(Control("InputData"), Qt::LeftButton);

    // One entry each: the file dialog was opened exactly once, in the current folder and with the
    // text file filter.
    QCOMPARE(dialogs_->StartFolders, std::vector<QString>{scratch_->Path()});
    QCOMPARE(dialogs_->Filters, std::vector<QString>{QStringLiteral("Text Files (*.txt)")});
    std::vector<QString> messages;
    if (!message.isEmpty()) {
        // Messages without a placeholder stay as they are. value(0) gives an empty text for an
        // empty list, where an index would be out of range.
        messages.push_back(message.contains("%1") ? message.arg(chosen.value(0)) : message);
    }
    QCOMPARE(dialogs_->Messages, messages);
    QCOMPARE(FieldTexts(), texts.isEmpty() ? before : texts);
    // A loaded value is shown from its start, however long.
    for (int k = 1; k <= 13 && !texts.isEmpty(); ++k) QCOMPARE(form_->Edit(k)->cursorPosition(), 0);
    QCOMPARE(UnitIndex(), unit);
    // The caption must follow the unit: it is unchanged when the unit is, and otherwise the
    // caption of the unit just loaded.
    QCOMPARE(Control<QLabel>("Label14")->text(),
             unit == startUnit ? labelBefore : (unit == 0 ? GfLabel : PaSecondLabel));
    QVERIFY(dialogs_->ModalTitles.empty());
}

void MainFormTest::filesThatNeverEndGiveTheDataFileMessage_data() {
    QTest::addColumn<QString>("chosen");   // %1 is the scratch folder
    QTest::addColumn<bool>("fifo");        // made as a FIFO that no one writes
    QTest::addColumn<QString>("message");  // %1 is the chosen path

    // Opening and reading succeed, but the end never comes, so the reader has to stop by itself
    // and judge what it has.
    QTest::newRow("endless device") << QStringLiteral("/dev/zero") << false
                                    << QStringLiteral("\"%1\" is not a correct data file!");
    // Here even the opening does not come about, which is why the message is a different one.
    QTest::newRow("FIFO without writer")
        << QStringLiteral("%1/die.txt") << true << QStringLiteral("Data file can not open!");
}

// The window waits no longer than the reader's limit and shows the message;
// the fields stay as they were. ctest's timeout catches a hang.
void MainFormTest::filesThatNeverEndGiveTheDataFileMessage() {
    QFETCH(QString, chosen);
    QFETCH(bool, fifo);
    QFETCH(QString, message);

    // Only the FIFO row has a placeholder; arg() on a text without one would log a warning.
    if (chosen.contains("%1")) chosen = chosen.arg(scratch_->Path());
    // Created before the click, since the window opens the path during it.
    if (fifo) QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    dialogs_->Chosen = {chosen};
    for (int k = 1; k <= 13; ++k) form_->Edit(k)->setText(QStringLiteral("typed%1").arg(k));
    const QStringList before = FieldTexts();

    QTest::mouseClick(Control("InputData"), Qt::LeftButton);

    QCOMPARE(dialogs_->Messages,
             std::vector<QString>{message.contains("%1") ? message.arg(chosen) : message});
    QCOMPARE(FieldTexts(), before);
}

void MainFormTest::refusedDivisionCountLeavesTheReport_data() {
    QTest::addColumn<QString>("divisions");
    QTest::addColumn<QString>("message");
    // One below the smallest count allowed; the other row is a count above the upper limit.
    QTest::newRow("9") << "9"
                       << "Number ot Division is not enough ( <10 ) !";
    QTest::newRow("101") << "101"
                         << "Number ot Division is too much !";
}

void MainFormTest::refusedDivisionCountLeavesTheReport() {
    QFETCH(QString, divisions);
    QFETCH(QString, message);
    auto* calculate = Control("BitBtn1");
    QTest::mouseClick(calculate, Qt::LeftButton);
    // A first run with the default values has to succeed, so that there is a report the refused
    // run could damage.
    QCOMPARE(dialogs_->ModalTitles.size(), std::size_t{1});
    const QString report = scratch_->FilePath("result.txt");
    const QByteArray earlier = ReadBytes(report);
    QVERIFY(!earlier.isEmpty());

    // Edit12 holds the division count.
    form_->Edit(12)->setText(divisions);
    QTest::mouseClick(calculate, Qt::LeftButton);

    QCOMPARE(dialogs_->Messages, std::vector<QString>{message});
    QVERIFY(dialogs_->Errors.empty());
    // Still the one finish dialog of the first run; the refused run must not add another.
    QCOMPARE(dialogs_->ModalTitles.size(), std::size_t{1});
    // The bytes are unchanged only if the count is refused before the report file is opened for
    // writing.
    QCOMPARE(ReadBytes(report), earlier);
}

void MainFormTest::doubleClickedReportOpensTheViewer() {
    QTest::mouseClick(Control("BitBtn1"), Qt::LeftButton);
    auto* files = Control<QListWidget>("FileListBox1");
    const auto found = files->findItems(QStringLiteral("result.txt"), Qt::MatchExactly);
    // The viewer needs a listed file to click on, so the calculation must have written and listed
    // exactly one.
    QCOMPARE(found.size(), 1);
    QListWidgetItem* item = found.first();

    // Valid for the repeated double click too, as long as the list is not filled anew in between.
    const QRect cell = files->visualItemRect(item);
    // A double click, as a user makes it: the first press, then the second.
    const auto viewers = [] {
        std::vector<ReportViewer*> shown;
        // The application also lists hidden top-level windows, so only visible viewers are
        // counted.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<ReportViewer*>(window);
            if (candidate != nullptr && candidate->isVisible()) shown.push_back(candidate);
        }
        return shown;
    };
    QTest::mousePress(files->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(viewers().size(), std::size_t{1});
    ReportViewer* viewer = viewers().front();
    QVERIFY(viewer->IsReport());
    // A complete report gives all four charts.
    QCOMPARE(viewer->Charts().size(), std::size_t{4});
    QVERIFY(dialogs_->ModalTitles.size() == 1);  // only the finish dialog

    // The same report again: its viewer comes to the front, no second copy.
    form_->activateWindow();
    QTest::mousePress(files->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, cell.center());
    // Comparing the pointers shows that it is the same window and not a new one that replaced it.
    QCOMPARE(viewers(), std::vector<ReportViewer*>{viewer});
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    viewer->close();
    // Closing alone leaves the deletion to the event loop. Deleting here makes sure that no viewer
    // survives into the next test, where viewers() would find it.
    delete viewer;
}

void MainFormTest::refusedFieldIsNamedAndFocused_data() {
    QTest::addColumn<char>("separator");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");          // the error box's text, or the message
    QTest::addColumn<QString>("explanation");  // null for a message without one

    // The text of the error box, with the refused field text filled in for each row.
    const QString notNumber = QStringLiteral("'%1' は浮動小数点数ではありません.");
    // The text is well formed but too large for a double, so both the box and the explanation
    // differ from those for text that is no number.
    QTest::newRow("flow rate beyond a double is named by its label")
        << '.' << 13 << "1e400" << QStringLiteral("浮動小数点数のオーバーフロー.")
        << QStringLiteral(
               "Arose reading the field \"Total Volumetric Flow Rate (cm3/s)\": the "
               "value lies beyond the range of a double.");
    // Letters are no sign of a mixed-up separator, so the explanation ends after its first
    // sentence; the next two rows expect the hint as well.
    QTest::newRow("letters in a field")
        << '.' << 13 << "abc" << notNumber.arg("abc")
        << QStringLiteral(
               "The field \"Total Volumetric Flow Rate (cm3/s)\" does not hold a number.");
    QTest::newRow("point where the regional settings give a comma")
        << ',' << 5 << "9.5" << notNumber.arg("9.5")
        << QStringLiteral(
               "The field \"Slit(1) Length at Die Inlet (cm)\" does not hold a "
               "number. The regional settings expect \",\" as the decimal separator.");
    QTest::newRow("comma where the regional settings give a point")
        << '.' << 1 << "32,5" << notNumber.arg("32,5")
        << QStringLiteral(
               "The field \"Die Length (cm)\" does not hold a number. The regional "
               "settings expect \".\" as the decimal separator.");
    // The null explanation marks a plain message; refusedFieldIsNamedAndFocused then looks at
    // Messages instead of Errors.
    QTest::newRow("division count below ten")
        << '.' << 12 << "9" << QStringLiteral("Number ot Division is not enough ( <10 ) !")
        << QString();
}

// The box names the field as the window labels it, and the focus waits in
// that field with its text selected, ready to be typed over.
void MainFormTest::refusedFieldIsNamedAndFocused() {
    QFETCH(char, separator);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, box);
    QFETCH(QString, explanation);
    OpenWindow(separator);
    form_->Edit(field)->setText(text);
    auto* calculate = Control("BitBtn1");
    // The focus is put elsewhere first, so that finding it in the field afterwards proves that the
    // refusal moved it there.
    calculate->setFocus(Qt::OtherFocusReason);

    QTest::mouseClick(calculate, Qt::LeftButton);

    // Exactly one of the two kinds of box may appear: a plain message or an error with an
    // explanation.
    if (explanation.isNull()) {
        QCOMPARE(dialogs_->Messages, std::vector<QString>{box});
        QVERIFY(dialogs_->Errors.empty());
    } else {
        QVERIFY(dialogs_->Messages.empty());
        QCOMPARE(dialogs_->Errors.size(), std::size_t{1});
        QCOMPARE(dialogs_->Errors.front().Text, box);
        QCOMPARE(dialogs_->Errors.front().Explanation, explanation);
    }
    QCOMPARE(QApplication::focusWidget(), form_->Edit(field));
    // The refused text must still be in the field, and selected as a whole.
    QCOMPARE(form_->Edit(field)->selectedText(), text);
    QVERIFY(dialogs_->ModalTitles.empty());
}

void MainFormTest::reportThatCannotBeOpenedIsNamed() {
    // The folder "missing" does not exist, so the report file cannot be created.
    form_->Edit(17)->setText(QStringLiteral("missing/result.txt"));
    QTest::mouseClick(Control("BitBtn1"), Qt::LeftButton);

    QCOMPARE(dialogs_->Messages, std::vector<QString>{QStringLiteral("File can not open!")});
    const QString opening = QStringLiteral("The report file \"%1\" could not be opened: ")
                                .arg(scratch_->FilePath("missing/result.txt"));
    // Every recorded message adds one entry to Details, so after the comparison above there is
    // exactly one here.
    const QString details = dialogs_->Details.front();
    // The wording of the system's reason varies, so only its presence is checked: more than two
    // characters must follow the opening.
    QVERIFY2(details.startsWith(opening) && details.size() > opening.size() + 2,
             qPrintable(details));
}

void MainFormTest::fileNamesStayWholeInTheirRows_data() {
    QTest::addColumn<QString>("name");
    // Nothing but underscores, so all the ink in the row lies at or below the baseline and would
    // vanish if the row were cut.
    QTest::newRow("underscores, below the baseline") << "____";
    QTest::newRow("a name with an underscore") << "typed_gf.txt";
}

// Rows stay 12 pixels high; the font fits them, so what lies below the
// baseline is drawn, not cut.
void MainFormTest::fileNamesStayWholeInTheirRows() {
    QFETCH(QString, name);
    QVERIFY(WriteBytes(scratch_->FilePath(name), "x"));
    auto* files = Control<FileListBox>("FileListBox1");
    // The file was written after the window had filled its list, so the list must read the folder
    // again.
    files->Update();
    const auto found = files->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // A selected or current row may be painted with a highlight, whose pixels could pass for ink.
    files->clearSelection();
    files->setCurrentItem(nullptr);

    const QFontMetricsF metrics(files->font());
    // The whole height of the font, above and below the baseline, must fit into the 12 pixel row.
    QVERIFY2(metrics.ascent() + metrics.descent() <= 12.0,
             qPrintable(QString::number(metrics.ascent() + metrics.descent())));
    const QRect row = files->visualItemRect(found.front());
    QCOMPARE(row.height(), 12);
    const QImage image = files->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The underscores' ink: the lowest dark pixels of the row.
    int lowestInk = -1;
    // The lines are scanned downward, so the last dark pixel found within the row is also the
    // lowest.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPointF at(x / ratio, y / ratio);
            if (row.contains(at.toPoint()) && qGray(image.pixel(x, y)) < 128) lowestInk = y;
        }
    }
    // Still -1 if the row holds no dark pixel at all, which means that nothing was drawn.
    QVERIFY(lowestInk >= 0);
    // Drawn below the middle of the row: the underscores are there, not cut.
    QVERIFY(lowestInk / ratio > row.center().y());
}

void MainFormTest::finishedReportIsSelected_data() {
    // Each row types a report name and gives the file that must be selected after the run.
    QTest::addColumn<QString>("name");      // typed into Edit17
    QTest::addColumn<QString>("selected");  // the list's selection afterwards
    QTest::newRow("report after other files") << "result.txt"
                                              << "result.txt";
    QTest::newRow("report last in the folder") << "zz.txt"
                                               << "zz.txt";
    // The list shows the current folder, where this report does not appear, so a.txt, the first
    // name, stays selected.
    QTest::newRow("report in another folder leaves the first file") << "reports/elsewhere.txt"
                                                                    << "a.txt";
}

void MainFormTest::finishedReportIsSelected() {
    QFETCH(QString, name);
    QFETCH(QString, selected);
    // Comes before notes.txt and the reports in the list, so a selection left on the first row can
    // be told from one moved to the report.
    QVERIFY(WriteBytes(scratch_->FilePath("a.txt"), "a"));
    form_->Edit(17)->setText(name);
    auto* files = Control<FileListBox>("FileListBox1");
    files->Update();

    QTest::mouseClick(Control("BitBtn1"), Qt::LeftButton);

    QCOMPARE(dialogs_->ModalTitles, std::vector<QString>{QStringLiteral("Finsh")});
    // Checked before its text is read, because a list may have no current item.
    QVERIFY(files->currentItem() != nullptr);
    QCOMPARE(files->currentItem()->text(), selected);
}

void MainFormTest::messageBoxShowsItsTitleWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short message") << "File can not open!";
    QTest::newRow("data file message") << "Select one data file! Please try again.";
}

// The real box, closed as soon as it is up.
void MainFormTest::messageBoxShowsItsTitleWhole() {
    QFETCH(QString, text);
    int width = 0;
    QString title;
    // Queued before the box opens, because ShowMessage returns only once the box is closed; the
    // timer fires in the box's own event loop. The guard, which looks only every 50 ms, normally
    // never sees this box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box up, width and title keep their first values and the comparison of
        // the title fails.
        if (box == nullptr) return;
        width = box->width();
        // Width and title are copied while the box still exists; accept() then ends ShowMessage.
        title = box->windowTitle();
        box->accept();
    });
    // Goes past the recording dialogs of the fixture to the implementation that opens a real
    // window.
    StandardDialogs().ShowMessage(form_.get(), text);
    QCOMPARE(title, QStringLiteral("Corvalith"));
    QVERIFY2(width >= MessageBoxMinimumWidth(title), qPrintable(QString::number(width)));
    // Room for the title in a bold face, beside a title bar's icon and buttons.
    QFont bold = QApplication::font();
    bold.setBold(true);
    // A bold face is wider than the normal one, so this also covers title bars that draw their
    // text in bold; the 100 pixels are for the icon and buttons.
    QVERIFY(width >= QFontMetricsF(bold).horizontalAdvance(title) + 100);
}

}  // namespace corvalith::test

// Creates the QApplication and runs the slots of the class. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(corvalith::test::MainFormTest)
#include "MainFormTest.moc"
