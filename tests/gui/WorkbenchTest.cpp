// The workbench driven by keys and its own calls under the offscreen
// platform: live results, marked fields, undo, files and sweeps.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <memory>
#include <variant>

#include "app/MainForm.h"
#include "charts/LiveChart.h"
#include "datafile/DataFile.h"
#include "fluid/Materials.h"
#include "fluid/Melt.h"
#include "project/Evaluation.h"
#include "project/Sweep.h"
#include "run/Plausibility.h"
#include "run/RunDesign.h"
#include "tests/gui/GuiFixture.h"
#include "workbench/AnalysePanel.h"
#include "workbench/BoltsPanel.h"
#include "workbench/DesignPanel.h"
#include "workbench/InputPanel.h"
#include "workbench/Startup.h"
#include "workbench/SweepPanel.h"
#include "workbench/WorkbenchWindow.h"

namespace corvalith::test {

namespace {

// Answers the workbench's dialogs instead of a user.
class ScriptedDialogs final : public WorkbenchDialogs {
public:
    // Counts the call and returns Chosen, ignoring title, folder and filter. Tests read the
    // counter to prove that a refusal came before a file dialog was opened.
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
        ++FileDialogs;
        return Chosen;
    }
    // Shares Chosen and the counter with OpenFile, but also keeps the suggested name and the
    // filter, so a test can check what would have been offered even when Chosen is empty.
    QString SaveFile(QWidget*, const QString&, const QString& suggestion,
                     const QString& filter) override {
        ++FileDialogs;
        Suggestions << suggestion;
        Filters << filter;
        return Chosen;
    }
    // Title and text are stored as one string, "title: text". Tests that compare whole messages,
    // such as "Open project: /dev/zero is larger than 16777216 bytes", depend on this joining.
    void ShowError(QWidget*, const QString& title, const QString& text) override {
        Errors << title + ": " + text;
    }
    // With Answer left at its default, a question the test did not foresee is declined, so nothing
    // goes ahead by accident.
    bool Ask(QWidget*, const QString&, const QString& question) override {
        Questions << question;
        return Answer;
    }
    // Kept in a list apart from Questions, so the number of save offers can be compared without
    // counting yes/no questions in between.
    UnsavedAnswer AskToSave(QWidget*, const QString&, const QString& question) override {
        SaveQuestions << question;
        return SaveAnswer;
    }
    // Empty until a test sets it; an empty path stands for a user who cancels the file dialog.
    QString Chosen;
    UnsavedAnswer SaveAnswer = UnsavedAnswer::Cancel;
    QStringList SaveQuestions;
    // Open and save dialogs together. Nothing in this class sets it back to zero, so a test that
    // expects 0 must not have opened a file dialog earlier.
    int FileDialogs = 0;
    QStringList Suggestions;
    QStringList Filters;
    bool Answer = false;
    QStringList Errors;
    QStringList Questions;
};

// A file that is missing or can't be opened gives the same empty array as an empty file. Callers
// that compare two files must first check that one of them is not empty, or two missing files
// would count as equal.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies the y values in the order of the points. The vectors are compared with ==, which is exact
// to the last bit, so "the chart kept its numbers" is a strict check and not one within a
// tolerance.
std::vector<double> Ys(const LiveChartView* chart, int series) {
    std::vector<double> y;
    for (const QPointF& p : chart->Series(series)->points()) y.push_back(p.y());
    return y;
}

// The text must match the whole entry, with the ampersand of its mnemonic and its dots, as in
// "&Export Data File...". The first match wins. An entry that is not found ends the whole test
// program through qFatal, so callers need no null check.
QAction* MenuAction(QWidget* window, const QString& text) {
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text) return action;
    }
    qFatal("no action %s", qPrintable(text));
}

// Replaces the text as a user would: with everything selected, the first key removes the old text.
// Keys go one by one, so "0.62" passes through "0", "0." and "0.6", and the window reacts to each.
// An empty text sends no key and leaves the old value standing.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The texts an exported SVG of a chart draws, run together in the order
// drawn: a text of glyphs from two fonts comes in two pieces.
QString SvgTexts(LiveChartView& chart, const QString& path) {
    QString problem;
    // A failed export comes back as text instead of stopping the test. The caller's search for an
    // axis title then fails and prints this reason.
    if (!SaveWidgetImage(chart, path, problem)) return "not written: " + problem;
    const QString svg = QString::fromUtf8(ReadBytes(path));
    QString texts;
    // Captures the characters between an opening text tag and the next tag. The group excludes
    // "<", so one match can't run on into the following element.
    const QRegularExpression text(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    for (auto match = text.globalMatch(svg); match.hasNext();) {
        texts += match.next().captured(1);
    }
    // The SVG is XML, where an ampersand in a title is written as an entity. It is turned back so
    // that the result can be searched for the title as the axis holds it; other entities stay as
    // written.
    return texts.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// Chooses by the item's data, such as "cross", and not by the label shown. A failed QVERIFY leaves
// only this helper: the calling test is marked as failed but goes on with its next line.
void ChooseModel(WorkbenchWindow& window, const QString& model) {
    QComboBox* combo = window.Inputs()->MeltModel();
    const int index = combo->findData(model);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // Qt sends activated only when a user picks an item, not for setCurrentIndex. Without this
    // line the combo would show the new model but handlers of activated would not run.
    emit combo->activated(index);
}

}  // namespace

// Qt Test runs the private slots in the order declared, with initTestCase once at the start and
// init and cleanup around each test. Every test therefore gets a new window, folder and set of
// dialogs, and may leave them in any state.
class WorkbenchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void EditRedrawsTheChartsWithTheCoresNumbers();
    void UnusableValueMarksItsFieldAndKeepsTheLastResult();
    void UndoAndRedoEveryEdit();
    void AppliedDesignSpreadsEvenlyAndUndoes();
    void SweepCsvEqualsSeparateCalculations();
    void CancelledSweepKeepsThePointsSoFar();
    void ProjectSavedAndOpenedGivesTheSameDie();
    void DataFileExportLoadsInTheClassicWindow();
    void DataFileExportOfProfilesOffersTheNearestTapers();
    void ReportExportIsTheClassicReport();
    void ImportedDataFileBecomesTheDie();
    void RefusedDataFileNamesItsLineAndKeepsTheDie();
    void ImportReplacesTheProfilesOfTheDieBefore();
    void UnsavedChangesAreOfferedForSavingBeforeTheyGo();
    void UndoKeysInAFieldUndoTheLastStep();
    void InputPaneKeepsItsFieldsInViewWithProfiles();
    void LegendsStayWholeInTheirCharts();
    void AxisTitlesStayWholeInTheirCharts();
    void MaterialMeltShowsWhileAnotherFieldIsUnusable();
    void RefusalsComeBeforeTheFileDialog();
    void CsvOfStaleResultsIsRefused();
    void FilesAreOfferedAsTheClassicWindowLists();
    void RobustnessIncludesTheDesignsOwnMelt();
    void FilesThatNeverEndOrNeverArriveAreRefused();
    void ScreenshotOptionWritesEachPanel();
    void CrossMeltFieldsDriveTheResultsAndUndo();
    void ProjectWithACrossMeltRoundTrips();
    void MaterialOfAnotherModelBringsItsLaw();
    void SweepsOfAnotherMeltTakeItsParameters();
    void TemperatureSweepShiftsTheMaterialOfAnyModel();
    void SweepOfTheDieAsItWasIsMarkedStale();
    void DeviationLegendSaysWhatIsDrawn();
    void DesignPanelDesignsForAnotherMeltAsTheCommandLine();
    void DesignPanelDesignsACrossMaterialAsTheCommandLine();
    void DesignOfAnUnusableInputIsMarkedStale();
    void DesignAndBoltsNameTheFieldToMend();
    void TypingAgainAfterLeavingAFieldIsAStepOfItsOwn();

private:
    // Lives from init to cleanup and reports through Seen any modal window that came up in
    // between. Dialogs are meant to go through ScriptedDialogs, so a test that brings up a real
    // one fails.
    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<WorkbenchWindow> window_;
    // Does not own: the object was moved into the window made by init and is reached here only to
    // script and read it. A test that replaces window_ must not use this pointer afterwards.
    ScriptedDialogs* dialogs_ = nullptr;
};

// Both settings hold for the whole process, so they are made once, before the first window exists.
void WorkbenchTest::initTestCase() {
    // Settings (recent files, last folder) go to a test location.
    QStandardPaths::setTestModeEnabled(true);
    // A named style keeps widget sizes from following the desktop's own style; the tests of
    // legends, axis titles and the input pane measure such sizes.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// The guard comes first, so that it is already watching while the window is built and shown.
void WorkbenchTest::init() {
    guard_ = std::make_unique<ModalGuard>();
    scratch_ = std::make_unique<ScratchFolder>();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Taken before the move below, after which the local pointer is empty.
    dialogs_ = dialogs.get();
    window_ = std::make_unique<WorkbenchWindow>(std::move(dialogs));
    window_->resize(1280, 860);
    window_->show();
    // Focus, visibility and layout checks need a window that is really on the screen, so the test
    // starts only once it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// The window goes first, while the guard is still watching, so a modal window raised during its
// destruction is seen too. The folder follows once the window no longer needs it.
void WorkbenchTest::cleanup() {
    window_.reset();
    scratch_.reset();
    // Copied out before the guard is destroyed. The check comes last because a failing QVERIFY2
    // returns at once, and the members must be released by then.
    const QString seen = guard_->Seen();
    guard_.reset();
    QVERIFY2(seen.isEmpty(), qPrintable("unexpected modal window: " + seen));
}

// Types into the real fields, evaluates an equal Project directly and compares the two. QCOMPARE
// on doubles allows a relative difference of about 1e-12, but a zero matches only zero.
void WorkbenchTest::EditRedrawsTheChartsWithTheCoresNumbers() {
    TypeInto(window_->Inputs()->Edit("flowIndex"), "0.62");
    TypeInto(window_->Inputs()->Edit("divisionCount"), "37");
    // No wait comes between the typing and this check: the charts are expected to be current as
    // soon as the last key has been handled.
    QVERIFY(!window_->IsStale());

    // Starts from the defaults of Project and changes only what was typed. The comparison
    // therefore also requires a new window to start from those same defaults.
    Project expected;
    expected.Melt.FlowIndex = 0.62;
    expected.DivisionCount = 37;
    Evaluation evaluation;
    Evaluate(expected, evaluation);
    QVERIFY(evaluation.Finished());

    // Which series holds what matters here: with a power law, series 0 of the deviation chart is
    // the window's own rule and series 1 the converged network. In the lip chart the adjusted
    // openings are series 1.
    const auto deviation = Ys(window_->Analyse()->Deviation(), 0);
    const auto converged = Ys(window_->Analyse()->Deviation(), 1);
    const auto lip = Ys(window_->Analyse()->Lip(), 1);
    const auto retention = Ys(window_->Analyse()->Retention(), 0);
    // Checked before the loop, which indexes all the lists up to this length.
    QCOMPARE(deviation.size(), std::size_t{37});
    // The core counts segments from 1 and the chart's points count from 0: segment 1 is
    // deviation[0] and segment 37 is deviation[36]. The factor 100 turns the core's fraction into
    // the per cent drawn.
    for (std::size_t i = 1; i <= 37; ++i) {
        QCOMPARE(deviation[i - 1], 100.0 * evaluation.Before.FlowDeviation[i]);
        QCOMPARE(converged[i - 1], 100.0 * evaluation.Converged.FlowDeviation[i]);
        QCOMPARE(lip[i - 1], evaluation.After.LipOpening[i]);
        QCOMPARE(retention[i - 1], evaluation.After.RetentionTime[i]);
    }
}

// Runs through different ways a value can be unusable: a stray letter, a decimal comma, zero where
// only more than zero will do, a whole number over its limit and a real number over its limit.
void WorkbenchTest::UnusableValueMarksItsFieldAndKeepsTheLastResult() {
    struct Case {
        const char* key;
        const char* text;
        const char* reason;
    };
    for (const Case& c : {Case{"dieLength", "32.5x", "is not a number"},
                          Case{"flowRate", "12,5", "the decimal separator is a point: 12.5."},
                          Case{"slit1Height", "0", "greater than zero"},
                          Case{"divisionCount", "101", "whole number from 10 to 100"},
                          Case{"flowIndex", "1.6", "up to 1.5"}}) {
        QLineEdit* edit = window_->Inputs()->Edit(c.key);
        const QString previous = edit->text();
        // Every key recalculates: the last result is that of the text before
        // the final key.
        const QString text = QString::fromLatin1(c.text);
        // For "101" this types "10", which is usable, and the last key then breaks it. For "0" the
        // shortened text is empty: nothing is typed, the old value stays selected, and the final
        // key replaces it.
        TypeInto(edit, text.chopped(1));
        const auto before = Ys(window_->Analyse()->Deviation(), 0);
        QTest::keyClick(edit, text.back().toLatin1());
        QLabel* problem = window_->Inputs()->Problem(c.key);
        // isVisibleTo asks whether the label would show if the window did, so the answer does not
        // depend on the window's own state on the screen.
        QVERIFY2(problem->isVisibleTo(window_.get()), c.key);
        QVERIFY2(problem->text().contains(c.reason), qPrintable(problem->text()));
        QVERIFY(window_->IsStale());
        QVERIFY(window_->Analyse()->StaleNote()->isVisibleTo(window_.get()));
        // Compared exactly: the chart has to keep its old numbers, not merely draw similar ones.
        QCOMPARE(Ys(window_->Analyse()->Deviation(), 0), before);
        // Typing the old value back has to clear both the mark and the stale state. It also gives
        // the next case a usable starting point.
        TypeInto(edit, previous);
        QVERIFY(!problem->isVisibleTo(window_.get()));
        QVERIFY(!window_->IsStale());
    }
    // Mistakes in a field are told beside the field; none of the cases may raise an error dialog.
    QVERIFY(dialogs_->Errors.isEmpty());
}

// Two fields are edited, 9.26 to 12.5 and 1 to 1.5, then undone in reverse order and redone. One
// step each way goes by the key and one by the stack itself, so both routes are covered.
void WorkbenchTest::UndoAndRedoEveryEdit() {
    const auto original = Ys(window_->Analyse()->Lip(), 1);
    TypeInto(window_->Inputs()->Edit("flowRate"), "12.5");
    TypeInto(window_->Inputs()->Edit("lipLength"), "1.5");
    const auto edited = Ys(window_->Analyse()->Lip(), 1);
    // Without a real change in the chart, the comparisons after undo and redo would pass even if
    // nothing had been recalculated.
    QVERIFY(edited != original);
    // Typing in one field is one step; two fields are two.
    QCOMPARE(window_->UndoStack().count(), 2);
    QTest::keySequence(window_.get(), QKeySequence::Undo);
    // Only the later edit has gone; the flow rate must still show its typed value.
    QCOMPARE(window_->Inputs()->Edit("lipLength")->text(), QStringLiteral("1"));
    QCOMPARE(window_->Inputs()->Edit("flowRate")->text(), QStringLiteral("12.5"));
    window_->UndoStack().undo();
    QCOMPARE(window_->Inputs()->Edit("flowRate")->text(), QStringLiteral("9.26"));
    // The same inputs must give the same numbers again to the last bit, since the vectors are
    // compared exactly.
    QCOMPARE(Ys(window_->Analyse()->Lip(), 1), original);
    QTest::keySequence(window_.get(), QKeySequence::Redo);
    window_->UndoStack().redo();
    QCOMPARE(window_->Inputs()->Edit("lipLength")->text(), QStringLiteral("1.5"));
    QCOMPARE(Ys(window_->Analyse()->Lip(), 1), edited);
}

void WorkbenchTest::AppliedDesignSpreadsEvenlyAndUndoes() {
    struct Case {
        const char* manifold;
        const char* path;
    };
    for (const Case& c : {Case{"taper", "straight"}, Case{"constant-shear", "inclined"}}) {
        // The design options are edits like any other and go on the undo stack before the design
        // is applied. That is why the single undo below removes the design but leaves the chosen
        // manifold and path.
        window_->Edit(keys::DesignManifold, QString::fromLatin1(c.manifold));
        window_->Edit(keys::DesignPath, QString::fromLatin1(c.path));
        QVERIFY(window_->ShowPanel("design"));
        // The design is there as soon as its panel is shown; the button only carries it over into
        // the die. On failure the status text gives the reason.
        QVERIFY2(window_->Design()->Design().has_value(),
                 qPrintable(window_->Design()->Status()->text()));
        QVERIFY(window_->Design()->ApplyButton()->isEnabled());
        QTest::mouseClick(window_->Design()->ApplyButton(), Qt::LeftButton);
        QVERIFY(!window_->IsStale());
        QVERIFY(HasProfiles(*window_->CurrentProject()));
        QVERIFY(window_->Inputs()->ProfilesBox()->isVisibleTo(window_.get()));
        // The converged network of the designed die: flat to round-off (%).
        const auto converged = Ys(window_->Analyse()->Deviation(), 1);
        // A new window has 20 divisions. The size check also keeps the loop from passing on an
        // empty list.
        QCOMPARE(converged.size(), std::size_t{20});
        for (const double deviation : converged) {
            // In per cent, so 1e-7 is a flow deviation of 1e-9 as a fraction.
            QVERIFY2(std::fabs(deviation) < 1e-7, qPrintable(QString::number(deviation)));
        }
        // One undo takes the whole design back.
        window_->UndoStack().undo();
        QVERIFY(!HasProfiles(*window_->CurrentProject()));
        QVERIFY(!window_->Inputs()->ProfilesBox()->isVisibleTo(window_.get()));
        // Leaves the design panel, so the next case changes its options with the panel out of view
        // and then enters it afresh.
        window_->ShowPanel("analyse");
    }
}

void WorkbenchTest::SweepCsvEqualsSeparateCalculations() {
    SweepPanel* sweep = window_->Sweep();
    // Four points from 0.3 to 0.9 lie 0.2 apart: 0.3, 0.5, 0.7 and 0.9. With the header that makes
    // the five CSV lines expected below.
    sweep->SetInput(SweepInput::FlowIndex, 0.3, 0.9, 4);
    QVERIFY(sweep->Start());
    // Connected after Start, so the test relies on Finished not being sent before this line; wait
    // then runs the event loop until it comes.
    QSignalSpy finished(sweep, &SweepPanel::Finished);
    QVERIFY(finished.wait(60000));
    // Split before the loop edits the flow index, so whatever those edits do to the sweep can't
    // change the rows being compared.
    const QStringList lines = sweep->Csv().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    const QStringList values = {"0.3", "0.5", "0.7", "0.9"};
    for (int k = 0; k < values.size(); ++k) {
        // The same die calculated on its own, through the window's fields.
        window_->Edit("flowIndex", values[k]);
        const Evaluation& single = window_->LastEvaluation();
        // Uses the sweep's own reduction of an evaluation to a point. What is compared is thus the
        // calculation behind each row, not a second way of finding the extremes.
        const SweepPoint expected = SweepPointOf(values[k].toDouble(), single);
        const QStringList cells = lines[k + 1].split(',');
        // Compared as text: a value that came out as 0.5000000000000001 would fail here, even
        // though it is almost the same number.
        QCOMPARE(cells[0], values[k]);
        QCOMPARE(cells[1].toDouble(), expected.Uniformity);
        QCOMPARE(cells[2].toDouble(), expected.LargestLipChange);
        QCOMPARE(cells[3].toDouble(), expected.InletPressure);
        QCOMPARE(cells[4].toDouble(), expected.LongestRetention);
    }
    QCOMPARE(sweep->Charts()[0]->Series(0)->count(), 4);
}

// A short sweep first runs to its end so that there are curves to mark; a long one is then started
// over them and cancelled part of the way.
void WorkbenchTest::CancelledSweepKeepsThePointsSoFar() {
    SweepPanel* sweep = window_->Sweep();
    QSignalSpy finished(sweep, &SweepPanel::Finished);
    sweep->SetInput(SweepInput::FlowRate, 1.0, 20.0, 3);
    QVERIFY(sweep->Start());
    QVERIFY(finished.wait(60000));
    QVERIFY(!sweep->Charts()[0]->IsStale());
    // 100 divisions and 5000 points make the second sweep long, so that the cancel after 200 ms
    // falls between its first and its last point.
    window_->Edit("divisionCount", "100");
    sweep->SetInput(SweepInput::FlowRate, 1.0, 20.0, 5000);
    QVERIFY(sweep->Start());
    // The curves of the sweep before are marked while the new one runs.
    for (const LiveChartView* chart : sweep->Charts()) QVERIFY(chart->IsStale());
    QTest::qWait(200);
    sweep->Cancel();
    // The spy has already counted the first sweep, but wait looks for a further signal, so the
    // earlier one does not satisfy it.
    QVERIFY(finished.wait(60000));
    QVERIFY(!sweep->Charts()[0]->IsStale());
    const auto done = sweep->Points().size();
    // At least one point must have been reached in the 200 ms, and not all of them; otherwise
    // nothing would have been cut short.
    QVERIFY(done > 0);
    QVERIFY(done < 5000);
    QVERIFY(sweep->Status()->text().startsWith("Cancelled"));
    // The CSV says so too, and where the sweep stopped.
    const QStringList lines = sweep->Csv().split('\n', Qt::SkipEmptyParts);
    // One header, one line for each finished point and one closing line: 12 finished points would
    // give 14 lines.
    QCOMPARE(lines.size(), static_cast<qsizetype>(done) + 2);
    // The values count from 0, so with 12 points done, 0 to 11 are used up and index 12 is the
    // first value not calculated.
    const double next = SweepValues(1.0, 20.0, 5000)[done];
    // Five commas leave the five number columns empty and put the note in a sixth. The value is
    // written with the fewest digits that read back as the same double, so the text must match
    // exactly.
    QCOMPARE(lines.back(),
             QStringLiteral(",,,,,\"cancelled after %1 of 5000 points; the next value was %2\"")
                 .arg(done)
                 .arg(QString::number(next, 'g', QLocale::FloatingPointShortest)));
}

// Saves a die with awkward values, replaces it by a new one, opens it again and compares
// everything. A damaged copy of the same file must then be refused without touching the die.
void WorkbenchTest::ProjectSavedAndOpenedGivesTheSameDie() {
    window_->Edit("dieLength", "40.25");
    // Set before the profiles, whose lists hold ten entries, one for each segment.
    window_->Edit("divisionCount", "10");
    window_->Edit("flowRate", "1e1");
    SegmentProfiles profiles;
    for (int i = 0; i < 10; ++i) {
        // The added third has no finite decimal form, so the equality after opening holds only if
        // the file carries enough digits for every double to return unchanged.
        profiles.Slit1Length.push_back(7.0 - 0.4 * i + 1.0 / 3.0);
        profiles.ManifoldRadius.push_back(1.9 - 0.05 * i);
    }
    window_->Change({{keys::ProfileSlit1, QVariant::fromValue(ToList(profiles.Slit1Length))},
                     {keys::ProfileRadius, QVariant::fromValue(ToList(profiles.ManifoldRadius))}},
                    "profiles");
    const auto saved = window_->CurrentProject();
    QVERIFY(saved.has_value());
    QVERIFY(saved->Profiles == profiles);
    const auto charts = Ys(window_->Analyse()->Deviation(), 1);

    const QString path = scratch_->FilePath("die.cvproj");
    QVERIFY(window_->SaveProject(path));
    // The die was saved just now, so no question is expected. If one came, the default answer
    // Cancel would keep the die and the next check would fail.
    QTest::keySequence(window_.get(), QKeySequence::New);
    QVERIFY(!(*window_->CurrentProject() == *saved));
    QVERIFY(window_->OpenProject(path));
    QVERIFY(*window_->CurrentProject() == *saved);
    // Exact equality of the charts follows only if all inputs came back bit for bit.
    QCOMPARE(Ys(window_->Analyse()->Deviation(), 1), charts);
    QVERIFY(window_->Inputs()->ProfilesBox()->isVisibleTo(window_.get()));
    QCOMPARE(window_->Inputs()->ProfilesTable()->rowCount(), 10);

    QFile broken(scratch_->FilePath("broken.cvproj"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Misspells a single key in an otherwise good file, so that the refusal can be due to that key
    // alone.
    broken.write(ReadBytes(path).replace("\"dieLength\"", "\"dieLenght\""));
    broken.close();
    QVERIFY(!window_->OpenProject(broken.fileName()));
    QCOMPARE(dialogs_->Errors.size(), 1);
    QVERIFY2(dialogs_->Errors[0].contains("die.dieLenght: is not a known key"),
             qPrintable(dialogs_->Errors[0]));
    // The refused file came second, so this shows that the die opened before it is still there in
    // full.
    QVERIFY(*window_->CurrentProject() == *saved);
}

void WorkbenchTest::DataFileExportLoadsInTheClassicWindow() {
    window_->Edit("dieLength", "28.75");
    window_->Edit("slit1LengthEnd", "2.5");
    window_->Edit("manifoldRadiusInlet", "2.25");
    window_->Edit("divisionCount", "50");
    window_->Edit("flowRate", "11");
    const QString path = scratch_->FilePath("die.dat");
    QVERIFY(window_->ExportDataFile(path));

    RIVurMainForm classic('.', std::make_unique<RecordingDialogs>());
    classic.LoadDataFile(path);
    // In the order of the data file's lines, which is also how the classic window numbers its
    // fields. The order must not change: field k, counted from 1, is compared with entry k - 1.
    const char* const keysInOrder[] = {
        "dieLength",        "slit1Height",         "slit2Height",       "initialLipHeight",
        "slit1LengthInlet", "slit1LengthEnd",      "slit2LengthInlet",  "slit2LengthEnd",
        "lipLength",        "manifoldRadiusInlet", "manifoldRadiusEnd", "divisionCount",
        "flowRate"};
    for (int k = 1; k <= 13; ++k) {
        // Compared as numbers, since the two windows may write the same value with different
        // digits, such as 11 and 11.0.
        QCOMPARE(classic.Edit(k)->text().toDouble(),
                 window_->Inputs()->Edit(keysInOrder[k - 1])->text().toDouble());
    }
}

void WorkbenchTest::DataFileExportOfProfilesOffersTheNearestTapers() {
    std::vector<double> slit1;
    // Falls by 0.15 a segment with a ripple on top: 6.00, 5.86, 5.72, 5.55. The ripple keeps the
    // list from being a straight taper, so exporting it as one has to lose something and must be
    // asked about.
    for (int i = 0; i < 20; ++i) slit1.push_back(6.0 - 0.15 * i + 0.01 * (i % 3));
    window_->Change({{keys::ProfileSlit1, QVariant::fromValue(ToList(slit1))}}, "profiles");
    const QString path = scratch_->FilePath("profiles.dat");
    dialogs_->Answer = false;
    // Answered with no, the export reports failure and leaves no file behind.
    QVERIFY(!window_->ExportDataFile(path));
    QCOMPARE(dialogs_->Questions.size(), 1);
    QVERIFY(dialogs_->Questions[0].contains("nearest straight tapers"));
    QVERIFY(!QFile::exists(path));

    dialogs_->Answer = true;
    QVERIFY(window_->ExportDataFile(path));
    // The same nearest tapers, worked out here directly, give the texts the file has to hold.
    const Project tapers = WithNearestTapers(*window_->CurrentProject());
    const QString text = QString::fromLatin1(ReadBytes(path));
    QVERIFY(text.contains(QString::fromStdString("= " + ProjectFieldTexts(tapers)[4])));
    QVERIFY(text.contains(QString::fromStdString("= " + ProjectFieldTexts(tapers)[5])));
    // A report describes straight tapers only: refused, nothing written.
    QVERIFY(!window_->ExportReport(scratch_->FilePath("result.txt")));
    QVERIFY(!QFile::exists(scratch_->FilePath("result.txt")));
}

void WorkbenchTest::ReportExportIsTheClassicReport() {
    const QString path = scratch_->FilePath("result.txt");
    QVERIFY(window_->ExportReport(path));
    const QByteArray golden = ReadBytes(QStringLiteral(CORVALITH_GOLDEN_DIR "/default.report.txt"));
    // ReadBytes gives an empty array for a missing file, so without this line a missing golden
    // file and an empty report would pass as equal.
    QVERIFY(!golden.isEmpty());
    // Byte for byte, line ends included, for the default die: any change in the report's wording
    // or number format fails here.
    QCOMPARE(ReadBytes(path), golden);
}

void WorkbenchTest::RefusedDataFileNamesItsLineAndKeepsTheDie() {
    const auto write = [&](const QString& name, int brokenLine, const char* unit) {
        QFile file(scratch_->FilePath(name));
        if (!file.open(QIODevice::WriteOnly)) return QString();
        for (int k = 1; k <= 16; ++k) {
            file.write(k == brokenLine ? "broken\r\n"
                                       : QStringLiteral("Line %1 = %2\r\n")
                                             .arg(k)
                                             .arg(k == 1 ? "30" : k == 12 ? "25" : "0.5")
                                             .toLatin1());
        }
        file.write(QByteArray("Viscosity Unit = ") + unit + "\r\n");
        // The file closes as the lambda returns, so all of it is on disk before the caller imports
        // it.
        return file.fileName();
    };
    // The same writer first makes a file that is accepted. The refusals below are then due to the
    // one changed line or unit, not to the invented labels.
    QVERIFY(window_->ImportDataFile(write("good.txt", 0, "1")));
    const auto good = window_->CurrentProject();
    QVERIFY(good.has_value());
    QCOMPARE(good->DieLength, 30.0);
    const int steps = window_->UndoStack().count();
    // Right after the good one: each refusal names its line and changes nothing.
    const struct {
        const char* Name;
        int BrokenLine;
        const char* Unit;
        const char* Said;
    } rows[] = {
        {"no equals sign", 5, "1", "Line 5 has no \"=\"; it takes \"Slit(1) Length at Die Inlet"},
        {"unit of 2", 0, "2", "Line 17, Viscosity Unit, takes 0"},
    };
    for (const auto& row : rows) {
        // Cleared for each row, so that the count of one below belongs to this refusal alone.
        dialogs_->Errors.clear();
        QVERIFY2(!window_->ImportDataFile(write("bad.txt", row.BrokenLine, row.Unit)), row.Name);
        QCOMPARE(dialogs_->Errors.size(), 1);
        QVERIFY2(dialogs_->Errors[0].contains(row.Said), qPrintable(dialogs_->Errors[0]));
        // A refused import must not even leave an empty step behind, or the user's next undo would
        // seem to do nothing.
        QCOMPARE(window_->UndoStack().count(), steps);
        QVERIFY(window_->CurrentProject() == good);
    }
}

void WorkbenchTest::ImportedDataFileBecomesTheDie() {
    QFile file(scratch_->FilePath("in.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One value for each line of the file, in order: the twelfth is the division count, the
    // fourteenth the viscosity, the sixteenth the flow index and the last the unit of the
    // viscosity.
    const char* const values[] = {"30", "0.4", "0.2", "0.25", "7",  "3",    "4",   "4", "1",
                                  "2",  "1",   "25",  "8",    "14", "56.8", "0.5", "0"};
    for (int k = 0; k < 17; ++k)
        file.write(QStringLiteral("Line %1 = %2\r\n").arg(k + 1).arg(values[k]).toLatin1());
    file.close();
    QVERIFY(window_->ImportDataFile(file.fileName()));
    const auto project = window_->CurrentProject();
    QVERIFY(project.has_value());
    QCOMPARE(project->DieLength, 30.0);
    QCOMPARE(project->DivisionCount, 25);
    QCOMPARE(project->Melt.FlowIndex, 0.5);
    // Line 17 says gf.s/cm2: the workbench holds Pa.s.
    QCOMPARE(project->Melt.Viscosity, 14.0 * 98.0665);
    window_->UndoStack().undo();
    // One undo takes the whole import back, here seen in the division count going from 25 to its
    // former 20.
    QCOMPARE(window_->CurrentProject()->DivisionCount, 20);

    // A data file the classic window wrote with the regional decimal comma.
    QFile comma(scratch_->FilePath("comma.dat"));
    QVERIFY(comma.open(QIODevice::WriteOnly));
    // Only the die length is replaced; the other lines keep their decimal commas. The flow index
    // below therefore shows that 0,407 is read as 0.407 and not cut at the comma.
    comma.write(QByteArray::fromStdString(DataFileText(DefaultInputFields(',')))
                    .replace("= 32,5", "= 30,25"));
    comma.close();
    QVERIFY(window_->ImportDataFile(comma.fileName()));
    QCOMPARE(window_->CurrentProject()->DieLength, 30.25);
    QCOMPARE(window_->CurrentProject()->Melt.FlowIndex, 0.407);
}

void WorkbenchTest::ImportReplacesTheProfilesOfTheDieBefore() {
    // The template with a longer die, as a user changes it.
    const QString path = scratch_->FilePath("d50.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        QByteArray::fromStdString(DataFileText(DefaultInputFields('.'))).replace("= 32.5", "= 50"));
    file.close();
    // A second window that has never held a design gives the reference. The same file must lead to
    // the same project in the window that did hold one.
    WorkbenchWindow fresh(std::make_unique<ScriptedDialogs>());
    QVERIFY(fresh.ImportDataFile(path));
    const auto expected = fresh.CurrentProject();
    QVERIFY(expected.has_value());
    QCOMPARE(expected->DieLength, 50.0);

    window_->ShowPanel("design");
    QVERIFY(window_->Design()->Design().has_value());
    QTest::mouseClick(window_->Design()->ApplyButton(), Qt::LeftButton);
    // Makes sure that the applied design really left lists behind, or there would be nothing for
    // the import to replace.
    QVERIFY(!window_->CurrentProject()->Profiles.ManifoldPieceLength.empty());
    window_->ShowPanel("analyse");
    QVERIFY(window_->ImportDataFile(path));
    // Compares the whole project, so a single list left over from the design would show.
    QVERIFY(*window_->CurrentProject() == *expected);
    QVERIFY(!window_->Inputs()->ProfilesBox()->isVisibleTo(window_.get()));
    const QString summary = window_->Analyse()->Summary()->text();
    QVERIFY2(summary.contains("0.9320") && summary.contains("4.790 MPa"), qPrintable(summary));
    // A report is refused for a die with profiles, so its success confirms once more that the die
    // is back to straight tapers.
    QVERIFY(window_->ExportReport(scratch_->FilePath("result.txt")));
}

void WorkbenchTest::UnsavedChangesAreOfferedForSavingBeforeTheyGo() {
    const QString saved = scratch_->FilePath("saved.cvproj");
    const QString other = scratch_->FilePath("other.cvproj");
    // Serves twice: the window is now unmodified, and there is a file for the open cases to load.
    QVERIFY(window_->SaveProject(other));
    // The check after the loop can only find this file if the case that saves has written it.
    QFile::remove(saved);
    const auto newKey = QKeySequence(QKeySequence::New);
    const auto openKey = QKeySequence(QKeySequence::Open);
    const auto quitKey = QKeySequence(Qt::CTRL | Qt::Key_Q);
    // Unchanged: nothing is asked.
    QTest::keySequence(window_.get(), newKey);
    // A question here would mean that a die just saved still counts as changed.
    QVERIFY(dialogs_->SaveQuestions.isEmpty());

    struct Case {
        QKeySequence key;
        UnsavedAnswer answer;
        QString chosen;  // from the file dialog, empty as if cancelled
        bool goes;
    };
    // The cases that must stay come first. Save with an empty path is among them: the user agreed
    // to save but cancelled the file dialog, so the changes are not stored and must not be
    // dropped.
    const Case cases[] = {
        {newKey, UnsavedAnswer::Cancel, {}, false},
        {newKey, UnsavedAnswer::Save, {}, false},
        {openKey, UnsavedAnswer::Cancel, other, false},
        {quitKey, UnsavedAnswer::Cancel, {}, false},
        {quitKey, UnsavedAnswer::Save, {}, false},
        {newKey, UnsavedAnswer::Discard, {}, true},
        {newKey, UnsavedAnswer::Save, saved, true},
        {openKey, UnsavedAnswer::Discard, other, true},
    };
    for (const Case& c : cases) {
        const QString what = c.key.toString() + " " + QString::number(static_cast<int>(c.answer));
        window_->Edit("flowRate", "12.5");
        QVERIFY(window_->isWindowModified());
        // Taken after the edit, so an unchanged count below means that the document was not
        // replaced.
        const int steps = window_->UndoStack().count();
        dialogs_->SaveQuestions.clear();
        dialogs_->SaveAnswer = c.answer;
        dialogs_->Chosen = c.chosen;
        QTest::keySequence(window_.get(), c.key);
        QCOMPARE(dialogs_->SaveQuestions.size(), 1);
        QVERIFY2(window_->isVisible(), qPrintable(what));
        // Both sides are booleans. A case that stays must still show 12.5, and one that goes must
        // no longer show it.
        QCOMPARE(window_->Doc().Text("flowRate") == "12.5", !c.goes);
        QCOMPARE(window_->UndoStack().count() == steps, !c.goes);
        // Back to the saved state for the next case.
        if (!c.goes) window_->UndoStack().undo();
    }
    QVERIFY(QFile::exists(saved));

    // A save that is refused keeps the window open, and the close goes on
    // once the changes are discarded.
    window_->Edit("flowRate", "x");
    dialogs_->SaveAnswer = UnsavedAnswer::Save;
    dialogs_->Chosen = saved;
    QVERIFY(!window_->close());
    QVERIFY(window_->isVisible());
    // Exactly one error in the whole test: this refusal. None of the cases above may have raised
    // one.
    QCOMPARE(dialogs_->Errors.size(), 1);
    dialogs_->SaveAnswer = UnsavedAnswer::Discard;
    QVERIFY(window_->close());
}

// A line edit has an undo history of its own. With the focus in the field, the keys must still act
// on the window's stack and not on that history.
void WorkbenchTest::UndoKeysInAFieldUndoTheLastStep() {
    QLineEdit* flowRate = window_->Inputs()->Edit("flowRate");
    TypeInto(flowRate, "12.5");
    QCOMPARE(window_->UndoStack().undoText(), QStringLiteral("Edit Flow rate"));
    // This step changes another field while the flow rate keeps the focus. It tells the two
    // histories apart: the field's own undo would alter the flow rate first, the window's takes
    // back the lip length.
    window_->Change({{"lipLength", QStringLiteral("1.5")}}, "Apply the design");
    const int steps = window_->UndoStack().count();
    QVERIFY(flowRate->hasFocus());
    QTest::keySequence(flowRate, QKeySequence::Undo);
    QCOMPARE(window_->Doc().Text("lipLength"), QStringLiteral("1"));
    QCOMPARE(flowRate->text(), QStringLiteral("12.5"));
    // Undo moves the position in the stack but removes nothing, so the count stays the same
    // throughout the test.
    QCOMPARE(window_->UndoStack().count(), steps);
    QTest::keySequence(flowRate, QKeySequence::Undo);
    QCOMPARE(flowRate->text(), QStringLiteral("9.26"));
    QTest::keyClick(flowRate, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(flowRate->text(), QStringLiteral("12.5"));
    QTest::keyClick(flowRate, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window_->Doc().Text("lipLength"), QStringLiteral("1.5"));
    QCOMPARE(window_->UndoStack().count(), steps);
    // Index and count being equal means that every step has been redone and no redo is left.
    QCOMPARE(window_->UndoStack().index(), steps);
    // Nothing left to redo: the field's own redo does not run either.
    QTest::keyClick(flowRate, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window_->UndoStack().count(), steps);
}

void WorkbenchTest::InputPaneKeepsItsFieldsInViewWithProfiles() {
    window_->ShowPanel("design");
    QTest::mouseClick(window_->Design()->ApplyButton(), Qt::LeftButton);
    QVERIFY(window_->Inputs()->ProfilesBox()->isVisibleTo(window_.get()));
    // Lets the layouts settle after the profiles have appeared; widths read earlier could still be
    // those of the pane without them.
    QApplication::processEvents();
    // Nothing of the pane lies beyond the right edge of its view.
    const QWidget* view = window_->Inputs()->parentWidget();
    QVERIFY2(
        window_->Inputs()->width() <= view->width(),
        qPrintable(QStringLiteral("%1 > %2").arg(window_->Inputs()->width()).arg(view->width())));
}

void WorkbenchTest::LegendsStayWholeInTheirCharts() {
    for (const QString panel : {"analyse", "design"}) {
        window_->ShowPanel(panel);
        QApplication::processEvents();
        // Only the charts of the panel in view, as those of a hidden panel may not have been laid
        // out at their final size.
        const auto charts = window_->Panels()->currentWidget()->findChildren<LiveChartView*>();
        QVERIFY(!charts.isEmpty());
        for (const LiveChartView* chart : charts) {
            const auto& entries = chart->LegendEntries();
            // Each series has to have its legend entry, so one that was dropped for lack of room
            // is found too.
            QCOMPARE(static_cast<qsizetype>(entries.size()), chart->chart()->series().size());
            const QFontMetricsF metrics(chart->chart()->legend()->font());
            for (const auto& entry : entries) {
                const QString name = chart->Series(entry.Series)->name();
                QVERIFY2(QRectF(chart->viewport()->rect()).contains(entry.Box),
                         qPrintable(chart->objectName() + ": " + name));
                // The name, measured in the legend's own font, must be narrower than its box, or
                // it would be cut off.
                QVERIFY(metrics.horizontalAdvance(name) < entry.Box.width());
            }
        }
    }
    // The pressure chart wraps its four names at this width.
    const auto& pressure = window_->Analyse()->Pressure()->LegendEntries();
    // The y axis of a widget points down: a larger top means that the last entry stands in a lower
    // row than the first.
    QVERIFY(pressure.back().Box.top() > pressure.front().Box.top());
}

void WorkbenchTest::AxisTitlesStayWholeInTheirCharts() {
    // In the font the program draws with (its subscripts come from another
    // font whose lines are taller), in a window made after it was set.
    const QFont previous = QApplication::font();
    UseJapaneseFallback();
    window_ = std::make_unique<WorkbenchWindow>(std::make_unique<ScriptedDialogs>());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // A failing check leaves only this lambda. The test goes on with the next size and still
    // reaches the line that restores the font.
    const auto check = [this](const QString& when) {
        for (const QString panel : {"analyse", "design", "sweep"}) {
            window_->ShowPanel(panel);
            QApplication::processEvents();
            const auto charts = window_->Panels()->currentWidget()->findChildren<LiveChartView*>();
            QVERIFY(!charts.isEmpty());
            for (LiveChartView* chart : charts) {
                const QString drawn =
                    SvgTexts(*chart, scratch_->FilePath(chart->objectName() + ".svg"));
                for (const QValueAxis* axis : {chart->XAxis(), chart->YAxis()}) {
                    const QString what =
                        when + ", " + chart->objectName() + ": " + axis->titleText();
                    // Searches the text as drawn, not as set: a title shortened with an ellipsis
                    // would be missing in full from the exported SVG.
                    QVERIFY2(drawn.contains(axis->titleText()),
                             qPrintable(what + " not in " + drawn));
                    // In the view and clear of the legend.
                    const QRectF box = chart->AxisTitleBox(axis->orientation());
                    // The export shows that the title is complete; the box shows that it also lies
                    // inside the view and does not run into the legend.
                    QVERIFY2(QRectF(chart->viewport()->rect()).contains(box), qPrintable(what));
                    for (const auto& entry : chart->LegendEntries()) {
                        QVERIFY2(!box.intersects(entry.Box), qPrintable(what));
                    }
                }
            }
        }
    };
    // The window's first size, the screenshots' and one as wide but lower.
    for (const QSize size : {QSize(1280, 860), QSize(1400, 900), QSize(1280, 800)}) {
        window_->resize(size);
        QApplication::processEvents();
        // Names the size the window really has, which can differ from the one asked for if its
        // contents need more room.
        const QString at = QStringLiteral("%1x%2").arg(window_->width()).arg(window_->height());
        check(at + ", power law");
        // Goes to the other model and back, so that the titles are checked after a change in
        // either direction and not only as first laid out.
        ChooseModel(*window_, "cross");
        check(at + ", cross");
        ChooseModel(*window_, "power-law");
        check(at + ", power law again");
    }
    TypeInto(window_->Inputs()->Edit("flowIndex"), "0.62");
    check("typed flow index");
    TypeInto(window_->Inputs()->Edit("viscosity"), "20");
    check("typed viscosity");
    // Destroyed before the font is put back, so the change of font does not reach it. The reset in
    // cleanup then finds nothing to do.
    window_.reset();
    QApplication::setFont(previous);
}

void WorkbenchTest::MaterialMeltShowsWhileAnotherFieldIsUnusable() {
    const Material& material = *FindMaterial(BuiltInMaterials(), "ldpe-rao");
    const QString name = QString::fromStdString(material.Name);
    // Source and material go in one call, so they arrive together as a single change.
    window_->Change({{keys::MeltSource, QStringLiteral("material")}, {keys::Material, name}},
                    "material");
    const PowerLawFluid fluid = FluidOf(material, std::nullopt);
    // The field shows six significant digits, so the expected text is formatted the same way
    // instead of comparing doubles.
    const QString viscosity = QString::number(fluid.StandardViscosity, 'g', 6);
    QCOMPARE(window_->Inputs()->Edit("viscosity")->text(), viscosity);
    TypeInto(window_->Inputs()->Edit("dieLength"), "x");
    QVERIFY(window_->IsStale());
    // The unusable die length makes the results stale, but the melt fields follow from the
    // material alone and must go on showing its values.
    QCOMPARE(window_->Inputs()->Edit("viscosity")->text(), viscosity);
    QCOMPARE(window_->Inputs()->Edit("flowIndex")->text(),
             QString::number(fluid.FlowIndex, 'g', 6));
}

void WorkbenchTest::RefusalsComeBeforeTheFileDialog() {
    // A real path, so a dialog opened by mistake would lead to a file being written, and the
    // listing of the folder below would find it.
    dialogs_->Chosen = scratch_->FilePath("out");
    window_->Edit("dieLength", "x");
    QTest::keySequence(window_.get(), QKeySequence::Save);
    QCOMPARE(dialogs_->Errors.size(), 1);
    QCOMPARE(dialogs_->FileDialogs, 0);
    MenuAction(window_.get(), "&Export Data File...")->trigger();
    // The errors add up while the number of file dialogs has to stay at 0: each command was
    // refused before the user was asked for a name.
    QCOMPARE(dialogs_->Errors.size(), 2);
    QCOMPARE(dialogs_->FileDialogs, 0);
    dialogs_->Errors.clear();
    window_->Edit("dieLength", "32.5");
    // Twenty equal lengths for the twenty segments. Though they form a straight line, they still
    // count as profiles, and the report refuses them.
    std::vector<double> slit1(20, 5.0);
    window_->Change({{keys::ProfileSlit1, QVariant::fromValue(ToList(slit1))}}, "profiles");
    MenuAction(window_.get(), "Export &Report...")->trigger();
    QCOMPARE(dialogs_->Errors.size(), 1);
    QVERIFY(dialogs_->Errors[0].contains("per-segment profiles"));
    QCOMPARE(dialogs_->FileDialogs, 0);
    QVERIFY(QDir(scratch_->Path()).entryList(QDir::Files).isEmpty());
    // Save As has a key wherever the desktop defines none.
    QVERIFY(!MenuAction(window_.get(), "Save &As...")->shortcuts().isEmpty());
}

void WorkbenchTest::CsvOfStaleResultsIsRefused() {
    const QString path = scratch_->FilePath("die.csv");
    dialogs_->Chosen = path;
    window_->Edit("dieLength", "x");
    QVERIFY(window_->IsStale());
    MenuAction(window_.get(), "Export &CSV...")->trigger();
    QCOMPARE(dialogs_->FileDialogs, 0);
    // The direct call is refused as the menu entry was, which accounts for the two errors below,
    // with neither of them writing a file.
    QVERIFY(!window_->ExportCsv(path));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(dialogs_->Errors.size(), 2);
    // The message names the field by the label the user sees, "Die length", not by its key.
    QVERIFY2(dialogs_->Errors[0].contains("stale") && dialogs_->Errors[0].contains("Die length"),
             qPrintable(dialogs_->Errors[0]));
    // Mended, the results are current and written.
    window_->Edit("dieLength", "32.5");
    QVERIFY(window_->ExportCsv(path));
    QVERIFY(!ReadBytes(path).isEmpty());
}

void WorkbenchTest::FilesAreOfferedAsTheClassicWindowLists() {
    MenuAction(window_.get(), "&Export Data File...")->trigger();
    // Chosen is empty, so the export stops at the dialog, which has recorded its suggestion by
    // then. value(0) gives an empty string if nothing was recorded, so the check fails instead of
    // reading past the end.
    QVERIFY(dialogs_->Suggestions.value(0).endsWith(".txt"));
    QVERIFY(dialogs_->Filters.value(0).startsWith("Data files (*.txt)"));

    // A melt from the materials goes into the file, but the classic window
    // uses its fixed fluid: the user is told before the file is written.
    const QString name = QStringLiteral("ldpe-rao");
    window_->Change({{keys::MeltSource, QStringLiteral("material")}, {keys::Material, name}},
                    "material");
    const QString path = scratch_->FilePath("melt.txt");
    dialogs_->Answer = false;
    QVERIFY(!window_->ExportDataFile(path));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(dialogs_->Questions.size(), 1);
    QVERIFY2(dialogs_->Questions[0].contains("fixed fluid"), qPrintable(dialogs_->Questions[0]));
    dialogs_->Answer = true;
    QVERIFY(window_->ExportDataFile(path));
}

void WorkbenchTest::RobustnessIncludesTheDesignsOwnMelt() {
    // A flow index chosen so that the design's own melt can be looked up in the chart by its exact
    // value.
    window_->Edit("flowIndex", "0.43");
    window_->ShowPanel("design");
    QVERIFY(window_->Design()->Design().has_value());
    const LiveChartView* robustness = nullptr;
    for (const LiveChartView* chart : window_->Design()->findChildren<LiveChartView*>()) {
        if (chart->objectName() == "robustness") robustness = chart;
    }
    QVERIFY(robustness != nullptr);
    bool found = false;
    for (const QPointF& p : robustness->Series(0)->points()) {
        // An exact comparison on purpose: the chart must hold a point for the design's own flow
        // index itself, not only a nearby one from an even grid.
        if (p.x() != 0.43) continue;
        found = true;
        // The melt it was designed for leaves the die even (%).
        QVERIFY2(std::fabs(p.y()) < 1e-6, qPrintable(QString::number(p.y())));
    }
    // Without this, a chart that lacks the point would pass, as the loop would have compared
    // nothing.
    QVERIFY(found);
}

void WorkbenchTest::FilesThatNeverEndOrNeverArriveAreRefused() {
    const QString fifo = scratch_->FilePath("fifo.cvproj");
    // Opening a pipe for reading normally blocks until someone writes, and here no one does.
    // /dev/zero is the opposite: it delivers bytes without end. Both must end in a message, not in
    // a window that hangs.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto before = window_->CurrentProject();
    QVERIFY(!window_->OpenProject(fifo));
    QVERIFY(!window_->OpenProject("/dev/zero"));
    QVERIFY(!window_->ImportDataFile(fifo));
    QVERIFY(!window_->ImportDataFile("/dev/zero"));
    // Four calls and four messages in the same order. A project is limited by time and by total
    // size, 16777216 bytes or 16 MiB; a data file by the 65536 bytes, or 64 KiB, its first 17
    // lines may take.
    QCOMPARE(dialogs_->Errors,
             QStringList({"Open project: " + fifo + " did not arrive within 5 s",
                          "Open project: /dev/zero is larger than 16777216 bytes",
                          "Import data file: Data file can not open!",
                          "Import data file: \"zero\" is not a correct data file!\nIts first 17 "
                          "lines take more than 65536 bytes; a data file's take far fewer."}));
    QVERIFY(*window_->CurrentProject() == *before);
}

void WorkbenchTest::ScreenshotOptionWritesEachPanel() {
    for (const QString panel : {"analyse", "design", "sweep", "bolts"}) {
        const QString png = scratch_->FilePath(panel + ".png");
        // Runs the built program as its own process, so reading the options and the exit code are
        // tested as well as the drawing.
        QProcess program;
        program.start(QStringLiteral(CORVALITH_WORKBENCH), {"--screenshot", png, "--panel", panel});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        // The start of the PNG signature. "P" is no hexadecimal digit, so the escape ends after 89
        // and the letters follow as text.
        QVERIFY(ReadBytes(png).startsWith("\x89PNG"));
    }
    QProcess wrong;
    wrong.start(QStringLiteral(CORVALITH_WORKBENCH), {"--screenshot", "x.png", "--panel", "plot"});
    QVERIFY(wrong.waitForFinished(60000));
    QCOMPARE(wrong.exitCode(), 64);
    // A relative name lands in the working directory, which the child process takes over from the
    // test. The wrong panel name must be refused before anything is written there.
    QVERIFY(!QFile::exists("x.png"));
}

void WorkbenchTest::CrossMeltFieldsDriveTheResultsAndUndo() {
    const auto powerLaw = Ys(window_->Analyse()->Lip(), 1);
    ChooseModel(*window_, "cross");
    InputPanel* inputs = window_->Inputs();
    // Each model shows its own fields: the critical stress appears as the power law's viscosity
    // goes.
    QVERIFY(inputs->Edit("criticalStress")->isVisible());
    QVERIFY(!inputs->Edit("viscosity")->isVisible());
    QVERIFY(!window_->IsStale());
    const auto crossDefault = Ys(window_->Analyse()->Lip(), 1);

    TypeInto(inputs->Edit("criticalStress"), "60000");
    QVERIFY(!window_->IsStale());
    QCOMPARE(window_->UndoStack().undoText(), QString("Edit Critical stress \u03c4*"));
    Project expected;
    // Only the model and the critical stress are set. The rest of the Cross melt comes from the
    // defaults of Project, and the window has to use the same ones.
    expected.Melt.Model = "cross";
    expected.Melt.CriticalStress = 60000.0;
    Evaluation evaluation;
    Evaluate(expected, evaluation);
    QVERIFY2(evaluation.Finished(), evaluation.Problem.c_str());
    const auto lip = Ys(window_->Analyse()->Lip(), 1);
    QCOMPARE(lip.size(), std::size_t{20});
    for (std::size_t i = 1; i <= 20; ++i) QCOMPARE(lip[i - 1], evaluation.After.LipOpening[i]);
    // Shows that the typed stress changed the openings, and the next line that the change of model
    // did. Otherwise the undo checks below would prove nothing.
    QVERIFY(lip != crossDefault);
    QVERIFY(crossDefault != powerLaw);
    // The viscosity chart marks the die's wall shear rates on the melt's curve.
    QVERIFY(evaluation.WallShearRates);
    const auto marked = window_->Analyse()->Viscosity()->Series(1)->points();
    QVERIFY(!marked.isEmpty());
    // The chart holds logarithms to base 10 on both axes: a shear rate of 100 1/s is drawn at x =
    // 2.
    QCOMPARE(marked.front().x(), std::log10(evaluation.WallShearRates->Low));
    QCOMPARE(marked.back().x(), std::log10(evaluation.WallShearRates->High));
    QCOMPARE(marked.front().y(),
             std::log10(Viscosity(CrossMelt{5000.0, 60000.0, expected.Melt.FlowIndex},
                                  evaluation.WallShearRates->Low)));
    // The summary states the span in the command line's figures.
    const std::string span = RateText(evaluation.WallShearRates->Low) + "\u2013" +
                             RateText(evaluation.WallShearRates->High) + " 1/s";
    QVERIFY2(window_->Analyse()->Summary()->text().contains(QString::fromStdString(span)),
             qPrintable(window_->Analyse()->Summary()->text() + " lacks " +
                        QString::fromStdString(span)));

    window_->UndoStack().undo();
    // The steps come off in reverse: first the typed stress, from 60000 back to 30000, then the
    // choice of model. The lip openings must match the ones recorded at each stage.
    QCOMPARE(inputs->Edit("criticalStress")->text(), QString("30000"));
    QCOMPARE(Ys(window_->Analyse()->Lip(), 1), crossDefault);
    QCOMPARE(window_->UndoStack().undoText(), QString("Edit Melt model"));
    window_->UndoStack().undo();
    QCOMPARE(inputs->MeltModel()->currentData().toString(), QString("power-law"));
    QVERIFY(inputs->Edit("viscosity")->isVisible());
    QCOMPARE(Ys(window_->Analyse()->Lip(), 1), powerLaw);
    window_->UndoStack().redo();
    window_->UndoStack().redo();
    QCOMPARE(Ys(window_->Analyse()->Lip(), 1), lip);

    // A value the model cannot take marks its field.
    TypeInto(inputs->Edit("flowIndex"), "1.2");
    // 1.2 would pass for a power law, which takes a flow index up to 1.5, but the Cross model
    // stops at 1. The limit therefore has to follow the chosen model.
    QVERIFY(window_->IsStale());
    QVERIFY(inputs->Problem("flowIndex")->text().contains("up to 1"));
}

void WorkbenchTest::ProjectWithACrossMeltRoundTrips() {
    ChooseModel(*window_, "carreau-yasuda");
    window_->Edit("relaxationTime", "0.035");
    window_->Edit("infiniteShearViscosity", "2.5");
    ChooseModel(*window_, "cross");
    window_->Edit("zeroShearViscosity", "7100.5");
    const auto saved = window_->CurrentProject();
    QVERIFY(saved.has_value());
    QCOMPARE(QString::fromStdString(saved->Melt.Model), QString("cross"));
    // Set while another model was chosen: a parameter the present model does not use stays in the
    // project and is there again when the user goes back.
    QCOMPARE(saved->Melt.RelaxationTime, 0.035);
    const auto charts = Ys(window_->Analyse()->Lip(), 1);

    const QString path = scratch_->FilePath("cross.cvproj");
    QVERIFY(window_->SaveProject(path));
    QVERIFY(ReadBytes(path).contains("\"model\": \"cross\""));
    QTest::keySequence(window_.get(), QKeySequence::New);
    QCOMPARE(QString::fromStdString(window_->CurrentProject()->Melt.Model), QString("power-law"));
    QVERIFY(window_->OpenProject(path));
    // Compared with the saved project after its own trip through JSON, so the expected side has
    // passed through the same conversion as the opened file.
    QVERIFY(*window_->CurrentProject() == ProjectFromJson(ProjectToJson(*saved)));
    QCOMPARE(window_->Inputs()->MeltModel()->currentData().toString(), QString("cross"));
    QCOMPARE(window_->Inputs()->Edit("zeroShearViscosity")->text(), QString("7100.5"));
    QCOMPARE(Ys(window_->Analyse()->Lip(), 1), charts);
}

void WorkbenchTest::MaterialOfAnotherModelBringsItsLaw() {
    Material wlf;
    wlf.Name = "wlf-grade";
    wlf.Model = CrossWlfMelt{0.3, 25000.0, 4e12, 373.15, 0.0, 28.0, 51.6};
    wlf.ReferenceTemperature = 230.0;
    // The list comes first, as the change below refers to the material by its name.
    window_->Doc().SetMaterials({wlf});
    window_->Change({{keys::MeltSource, QStringLiteral("material")},
                     {keys::Material, QStringLiteral("wlf-grade")},
                     {keys::Temperature, QStringLiteral("240")}},
                    "material");
    const auto project = window_->CurrentProject();
    QVERIFY(project.has_value());
    const Melt atTemperature = MeltOf(wlf, 240.0);
    // MeltOf gives one of several kinds of melt and get_if gives null for any other than the one
    // asked for. The pointer refers into atTemperature, which therefore has to be a named
    // variable.
    const auto* cross = std::get_if<CrossMelt>(&atTemperature);
    QVERIFY(cross != nullptr);
    QCOMPARE(QString::fromStdString(project->Melt.Model), QString("cross"));
    // The project carries the full double, while the field below shows it rounded to six
    // significant digits.
    QCOMPARE(project->Melt.ZeroShearViscosity, cross->ZeroShearViscosity);
    QCOMPARE(window_->Inputs()->MeltModel()->currentData().toString(), QString("cross"));
    // The material decides model and values, so the choice of model is disabled and the fields can
    // only be read.
    QVERIFY(!window_->Inputs()->MeltModel()->isEnabled());
    QCOMPARE(window_->Inputs()->Edit("zeroShearViscosity")->text(),
             QString::number(cross->ZeroShearViscosity, 'g', 6));
    QVERIFY(window_->Inputs()->Edit("zeroShearViscosity")->isReadOnly());
    QVERIFY(!window_->IsStale());
    QVERIFY(window_->LastEvaluation().WallShearRates);
    // A temperature that is no number: the material's own fields, empty,
    // and the note names the field by its label.
    window_->Edit(keys::Temperature, QStringLiteral("abc"));
    QVERIFY(window_->IsStale());
    QCOMPARE(window_->Analyse()->StaleNote()->text(),
             QString("Stale: the charts show the last usable input. Mend: Temperature."));
    QCOMPARE(window_->Inputs()->MeltModel()->currentData().toString(), QString("cross"));
    QVERIFY(window_->Inputs()->Edit("zeroShearViscosity")->text().isEmpty());
    QVERIFY(window_->Inputs()->Edit("criticalStress")->isVisibleTo(window_.get()));
    QVERIFY(!window_->Inputs()->Edit("viscosity")->isVisibleTo(window_.get()));
}

namespace {

// Runs the panel's sweep to its end.
bool RunToEnd(SweepPanel* sweep) {
    QSignalSpy finished(sweep, &SweepPanel::Finished);
    return sweep->Start() && finished.wait(60000);
}

}  // namespace

void WorkbenchTest::SweepsOfAnotherMeltTakeItsParameters() {
    ChooseModel(*window_, "cross");
    SweepPanel* sweep = window_->Sweep();
    // A power law's standard viscosity is refused, naming the melt's model.
    for (const SweepInput input : {SweepInput::Viscosity, SweepInput::ShearRate,
                                   SweepInput::RelaxationTime}) {
        sweep->SetInput(input, 1.0, 2.0, 3);
        // A refusal shows in two places: Start returns false, and the status gives the reason in
        // terms of the present melt.
        QVERIFY(!sweep->Start());
        QVERIFY2(sweep->Status()->text().contains("this melt is a cross melt"),
                 qPrintable(sweep->Status()->text()));
    }
    // A typed melt has no material to shift.
    sweep->SetInput(SweepInput::Temperature, 200.0, 240.0, 3);
    QVERIFY(!sweep->Start());
    QVERIFY(sweep->Status()->text().contains("this melt is typed"));
    QVERIFY(sweep->Points().empty());
    // The melt's own parameters sweep, each point the die calculated alone.
    struct Case {
        SweepInput Input;
        double Low;
        double High;
        // Points to the member of the melt that belongs to the swept input, so that one loop can
        // set the same parameter by hand for either case.
        double ProjectMelt::*Member;
    };
    for (const Case& c : {Case{SweepInput::ZeroShearViscosity, 2500.0, 10000.0,
                               &ProjectMelt::ZeroShearViscosity},
                          Case{SweepInput::CriticalStress, 10000.0, 90000.0,
                               &ProjectMelt::CriticalStress}}) {
        sweep->SetInput(c.Input, c.Low, c.High, 3);
        QVERIFY(RunToEnd(sweep));
        QCOMPARE(sweep->Points().size(), std::size_t{3});
        for (const SweepPoint& point : sweep->Points()) {
            QVERIFY2(point.Problem.empty(), point.Problem.c_str());
            // A copy of the window's project with one parameter changed. It matches the sweep's
            // point only if the sweep leaves all the other inputs as they stand in the window.
            Project single = *window_->CurrentProject();
            single.Melt.*(c.Member) = point.Value;
            Evaluation evaluation;
            Evaluate(single, evaluation);
            QCOMPARE(point.InletPressure, SweepPointOf(point.Value, evaluation).InletPressure);
        }
        // If the swept parameter never reached the calculation, all points would be equal;
        // different ends rule that out.
        QVERIFY(sweep->Points()[0].InletPressure != sweep->Points()[2].InletPressure);
        QVERIFY(sweep->Csv().startsWith(InfoOf(c.Input).Key));
    }
    // Back to a power law: its own inputs again, a Cross parameter refused.
    ChooseModel(*window_, "power-law");
    sweep->SetInput(SweepInput::CriticalStress, 1.0, 2.0, 3);
    QVERIFY(!sweep->Start());
    QVERIFY(sweep->Status()->text().contains("this melt is a power-law melt"));
    sweep->SetInput(SweepInput::Viscosity, 1000.0, 2000.0, 2);
    QVERIFY(RunToEnd(sweep));
}

void WorkbenchTest::TemperatureSweepShiftsTheMaterialOfAnyModel() {
    Material wlf;
    wlf.Name = "wlf-grade";
    wlf.Model = CrossWlfMelt{0.3, 25000.0, 4e12, 373.15, 0.0, 28.0, 51.6};
    wlf.ReferenceTemperature = 230.0;
    Material ldpe;
    ldpe.Name = "ldpe-grade";
    ldpe.Fluid = PowerLawFluid{1099.3, 100.0, 0.3286};
    ldpe.ReferenceTemperature = 200.0;
    ldpe.Shift.Law = ShiftLaw::Exponential;
    ldpe.Shift.Coefficient = 0.00863;
    // Two ways of describing a material: the first has a model of its own, the second a power-law
    // fluid with a separate shift law. The loop puts both through the same checks.
    window_->Doc().SetMaterials({wlf, ldpe});
    for (const char* name : {"wlf-grade", "ldpe-grade"}) {
        window_->Change({{keys::MeltSource, QStringLiteral("material")},
                         {keys::Material, QString::fromLatin1(name)},
                         {keys::Temperature, QStringLiteral("240")}},
                        "material");
        QVERIFY(!window_->IsStale());
        // Taken before the sweep from the die at 240, which is also the middle of the range 220 to
        // 260.
        const double inlet = SweepPointOf(240.0, window_->LastEvaluation()).InletPressure;
        SweepPanel* sweep = window_->Sweep();
        sweep->SetInput(SweepInput::Temperature, 220.0, 260.0, 3);
        QVERIFY(RunToEnd(sweep));
        QCOMPARE(sweep->Points().size(), std::size_t{3});
        for (const SweepPoint& point : sweep->Points())
            QVERIFY2(point.Problem.empty(), point.Problem.c_str());
        // The middle point is the die as it stands; hotter melts need less pressure.
        QCOMPARE(sweep->Points()[1].InletPressure, inlet);
        // The pressure has to fall from the first point to the last, so a shift applied the wrong
        // way round is found as well as one not applied at all.
        QVERIFY(sweep->Points()[0].InletPressure > inlet);
        QVERIFY(sweep->Points()[2].InletPressure < inlet);
    }
}

void WorkbenchTest::SweepOfTheDieAsItWasIsMarkedStale() {
    SweepPanel* sweep = window_->Sweep();
    sweep->SetInput(SweepInput::FlowIndex, 0.3, 0.9, 3);
    QVERIFY(RunToEnd(sweep));
    QVERIFY(!sweep->IsStale());
    QVERIFY(!sweep->Charts()[0]->IsStale());
    // An input that is not the one swept: the curves were calculated for the old flow rate and no
    // longer belong to the die.
    TypeInto(window_->Inputs()->Edit("flowRate"), "12.5");
    QVERIFY(sweep->IsStale());
    for (const LiveChartView* chart : sweep->Charts()) QVERIFY(chart->IsStale());
    QVERIFY(sweep->Status()->text().contains("run the sweep again"));
    // So does its CSV, in its last line.
    QVERIFY(sweep->Csv().split('\n', Qt::SkipEmptyParts).last().contains("stale: the inputs"));
    // A design option changes nothing the sweep shows.
    window_->UndoStack().undo();
    // Undo restores the inputs the sweep was run with, and the mark goes without a new run: being
    // stale depends on the present inputs and does not stick once set.
    QVERIFY(!sweep->IsStale());
    window_->Edit(keys::DesignPath, QStringLiteral("inclined"));
    QVERIFY(!sweep->IsStale());
    QVERIFY(!sweep->Status()->text().contains("run the sweep again"));
    QVERIFY(!sweep->Csv().contains("stale"));
    // A change while the sweep runs leaves its points stale when it ends.
    sweep->SetInput(SweepInput::FlowIndex, 0.3, 0.9, 200);
    QSignalSpy finished(sweep, &SweepPanel::Finished);
    QVERIFY(sweep->Start());
    // Edited straight after Start, with 200 points still to calculate. The sweep finishes with the
    // inputs it began with, so its result is out of date on arrival.
    window_->Edit("lipLength", QStringLiteral("1.5"));
    QVERIFY(finished.wait(120000));
    QVERIFY(sweep->IsStale());
    QVERIFY(sweep->Charts()[0]->IsStale());
}

// Series 0 changes its meaning with the model: the window's own rule for a power law, the
// converged network for a Cross melt, where series 1 is hidden. Whoever reads the chart by series
// number has to know the model.
void WorkbenchTest::DeviationLegendSaysWhatIsDrawn() {
    LiveChartView* deviation = window_->Analyse()->Deviation();
    QCOMPARE(deviation->Series(0)->name(), QString("Window's rule (0.001)"));
    QVERIFY(deviation->Series(1)->isVisible());
    ChooseModel(*window_, "cross");
    QCOMPARE(deviation->Series(0)->name(), QString("Converged network (melt network, 1e-10)"));
    QVERIFY(!deviation->Series(1)->isVisible());
    ChooseModel(*window_, "power-law");
    QCOMPARE(deviation->Series(0)->name(), QString("Window's rule (0.001)"));
    QVERIFY(deviation->Series(1)->isVisible());
}

void WorkbenchTest::DesignPanelDesignsForAnotherMeltAsTheCommandLine() {
    ChooseModel(*window_, "cross");
    window_->Edit(keys::DesignManifold, QStringLiteral("constant-shear"));
    QVERIFY(window_->ShowPanel("design"));
    const auto& design = window_->Design()->Design();
    QVERIFY2(design.has_value(), qPrintable(window_->Design()->Status()->text()));
    QVERIFY(window_->Design()->ApplyButton()->isEnabled());
    QVERIFY(window_->Design()->Status()->text().contains("Designed for the cross melt"));
    // No robustness line to name in a legend.
    LiveChartView* robustness = window_->Design()->findChild<LiveChartView*>("robustness");
    QVERIFY(robustness != nullptr);
    QVERIFY(!robustness->Series(0)->isVisible());
    // corvalith-cli design --manifold constant-shear with the same Cross melt.
    RunOptions options;
    // The values of a new project's Cross melt, which ChooseModel left untouched, so both sides
    // design for the same melt.
    options.Fluid.Model = CrossMelt{5000.0, 30000.0, 0.407};
    DesignOptions designOptions;
    designOptions.Manifold = ManifoldRule::ConstantShear;
    const DesignOutcome cli = DesignDataText(std::nullopt, '.', options, designOptions);
    QVERIFY(cli.Results.has_value());
    // Compared before the loop, which indexes both lists by the length of the first. The
    // comparison also comes before Apply, which changes the die the design was made from.
    QCOMPARE(design->Segments.size(), cli.Results->Design.Segments.size());
    for (std::size_t i = 0; i < design->Segments.size(); ++i) {
        QCOMPARE(design->Segments[i].Slit1Length, cli.Results->Design.Segments[i].Slit1Length);
        QCOMPARE(design->Segments[i].ManifoldRadius,
                 cli.Results->Design.Segments[i].ManifoldRadius);
    }
    // Applied, the die spreads evenly in the melt's converged network.
    QTest::mouseClick(window_->Design()->ApplyButton(), Qt::LeftButton);
    QVERIFY(!window_->IsStale());
    // With a Cross melt the converged network is series 0, not series 1 as with a power law.
    const auto deviation = Ys(window_->Analyse()->Deviation(), 0);
    QCOMPARE(deviation.size(), std::size_t{20});
    for (const double d : deviation) QVERIFY2(std::fabs(d) < 1e-7, qPrintable(QString::number(d)));
}

// pmma-rv825 chosen from the materials at 250 degC designs as
// corvalith-cli design --material pmma-rv825 --temperature 250.
void WorkbenchTest::DesignPanelDesignsACrossMaterialAsTheCommandLine() {
    window_->Change({{keys::MeltSource, QStringLiteral("material")},
                     {keys::Material, QStringLiteral("pmma-rv825")},
                     {keys::Temperature, QStringLiteral("250")}},
                    "material");
    QVERIFY(window_->ShowPanel("design"));
    const auto& design = window_->Design()->Design();
    QVERIFY2(design.has_value(), qPrintable(window_->Design()->Status()->text()));
    // The command line's selection of --material pmma-rv825 --temperature 250.
    const Material& material = *FindMaterial(BuiltInMaterials(), "pmma-rv825");
    // The entry must bring a model of its own; without one the selection built below would not
    // describe a Cross material.
    QVERIFY(material.Model.has_value());
    RunOptions options;
    options.Fluid.Material = material.Name;
    options.Fluid.Temperature = 250.0;
    options.Fluid.MeltTemperature = 250.0;
    options.Fluid.Entry = material.Model;
    // The melt at 250 degC, worked out from the material by the same function for both sides, so
    // only the path of the design differs.
    options.Fluid.Model = MeltOf(material, 250.0);
    const DesignOutcome cli = DesignDataText(std::nullopt, '.', options, DesignOptions{});
    QVERIFY(cli.Results.has_value());
    QCOMPARE(design->Segments.size(), cli.Results->Design.Segments.size());
    for (std::size_t i = 0; i < design->Segments.size(); ++i) {
        QCOMPARE(design->Segments[i].Slit1Length, cli.Results->Design.Segments[i].Slit1Length);
        QCOMPARE(design->Segments[i].ManifoldRadius,
                 cli.Results->Design.Segments[i].ManifoldRadius);
    }
    // The command line's table: 4.2839 cm at the inlet segment, 3.0000 at the end.
    QCOMPARE(QString::number(design->Segments.front().Slit1Length, 'f', 4), QString("4.2839"));
    // Fixed figures beside the comparison above: if window and command line changed together they
    // would still agree with each other, but not with these. Four decimals leave room for
    // round-off.
    QCOMPARE(QString::number(design->Segments.back().Slit1Length, 'f', 4), QString("3.0000"));
}

void WorkbenchTest::DesignOfAnUnusableInputIsMarkedStale() {
    QVERIFY(window_->ShowPanel("design"));
    DesignPanel* design = window_->Design();
    QVERIFY(design->Design().has_value());
    // The pointers are kept for the whole test, so the panel has to mark and refresh these same
    // charts and not replace them.
    const auto charts = design->findChildren<LiveChartView*>();
    QCOMPARE(charts.size(), 3);
    for (const LiveChartView* chart : charts) QVERIFY(!chart->IsStale());
    TypeInto(window_->Inputs()->Edit("flowRate"), "12x");
    // "12x" passes through "12", so the design on show is the one for 12. It stays visible but may
    // not be applied while the input is unusable.
    QVERIFY(!design->ApplyButton()->isEnabled());
    for (const LiveChartView* chart : charts) QVERIFY(chart->IsStale());
    QVERIFY(design->Status()->text().contains("last usable input"));
    TypeInto(window_->Inputs()->Edit("flowRate"), "12");
    QVERIFY(design->Design().has_value());
    for (const LiveChartView* chart : charts) QVERIFY(!chart->IsStale());
}

void WorkbenchTest::DesignAndBoltsNameTheFieldToMend() {
    // Typed while neither of the two panels is in view, so each has to pick up the problem when it
    // is shown.
    TypeInto(window_->Inputs()->Edit("lipLength"), "-1");
    // Each panel, as it comes into view, names the field as the Analyse panel does.
    window_->ShowPanel("design");
    QVERIFY2(window_->Design()->Status()->text().contains("Mend: Lip length."),
             qPrintable(window_->Design()->Status()->text()));
    window_->ShowPanel("bolts");
    QVERIFY2(window_->Bolts()->StaleNote()->text().contains("Lip length"),
             qPrintable(window_->Bolts()->StaleNote()->text()));
    // The Analyse panel is out of view by now; its note must still be there.
    QVERIFY(window_->Analyse()->StaleNote()->text().contains("Mend: Lip length."));
}

void WorkbenchTest::TypingAgainAfterLeavingAFieldIsAStepOfItsOwn() {
    // Focus events reach only the widgets of the active window; without them the field would not
    // notice being left.
    QApplication::setActiveWindow(window_.get());
    QLineEdit* flowRate = window_->Inputs()->Edit("flowRate");
    TypeInto(flowRate, "12");
    QCOMPARE(window_->UndoStack().count(), 1);
    // Elsewhere (a tab, another field) and back.
    window_->Inputs()->Edit("lipLength")->setFocus();
    QApplication::processEvents();
    // Confirms that the field really was left; without that, the second typing would count as a
    // continuation of the first.
    QVERIFY(!flowRate->hasFocus());
    TypeInto(flowRate, "10");
    // The flow rate goes from 9.26 to 12 and then to 10. Typed without a break, this would be one
    // step; leaving the field in between makes it two, and the undos below stop at 12 on the way
    // back.
    QCOMPARE(window_->UndoStack().count(), 2);
    QTest::keySequence(flowRate, QKeySequence::Undo);
    QCOMPARE(flowRate->text(), QString("12"));
    QTest::keySequence(flowRate, QKeySequence::Undo);
    QCOMPARE(flowRate->text(), QString("9.26"));
}

}  // namespace corvalith::test

// Supplies main with a QApplication and runs the class, named in full because the macro stands
// outside the namespace. The class is declared in a source file, so its moc output has to be
// included right after it.
QTEST_MAIN(corvalith::test::WorkbenchTest)
#include "WorkbenchTest.moc"
