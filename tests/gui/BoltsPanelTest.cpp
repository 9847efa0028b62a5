// The workbench's bolts panel under the offscreen platform: its schedule
// against the command line's, refused fields and files, and staleness.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "charts/LiveChart.h"
#include "tests/gui/GuiFixture.h"
#include "workbench/BoltsPanel.h"
#include "workbench/Document.h"
#include "workbench/InputPanel.h"
#include "workbench/WorkbenchWindow.h"

namespace corvalith::test {

namespace {

class ScriptedDialogs final : public WorkbenchDialogs {
public:
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
        ++FileDialogs;
        return Chosen;
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    void ShowError(QWidget*, const QString& title, const QString& text) override {
        Errors << title + ": " + text;
    }
    bool Ask(QWidget*, const QString&, const QString&) override { return false; }
    UnsavedAnswer AskToSave(QWidget*, const QString&, const QString&) override {
        return UnsavedAnswer::Discard;
    }
    QString Chosen;
    int FileDialogs = 0;
    QStringList Errors;
};

void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The rows of `corvalith-cli bolts ... --csv -` (header left out), and its
// table (on standard error then).
QList<QStringList> CliCsv(const QStringList& arguments, QString& table) {
    QProcess cli;
    cli.start(QStringLiteral(CORVALITH_CLI),
              QStringList{"bolts"} + arguments + QStringList{"--csv", "-"});
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0) return {};
    table = QString::fromUtf8(cli.readAllStandardError());
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty()) rows << lines[i].split(',');
    }
    return rows;
}

// The panel's schedule equals the command line's figures to the last bit
// (the CSV holds every number in its shortest exact form).
void CompareWithCli(const BoltsPanel& panel, const QStringList& arguments) {
    QString table;
    const QList<QStringList> rows = CliCsv(arguments, table);
    QVERIFY2(panel.Schedule().has_value(), qPrintable(panel.StaleNote()->text()));
    const BoltSchedule& schedule = *panel.Schedule();
    QCOMPARE(static_cast<std::size_t>(rows.size()), schedule.Rows.size());
    for (std::size_t i = 0; i < schedule.Rows.size(); ++i) {
        const BoltRow& r = schedule.Rows[i];
        const QStringList& cells = rows[static_cast<int>(i)];
        QCOMPARE(cells[0].toInt(), r.Bolt);
        QCOMPARE(cells[1].toDouble(), r.XMm);
        QCOMPARE(cells[2].toDouble(), r.CurrentMm);
        QCOMPARE(cells[3].toDouble(), r.TargetMm);
        QCOMPARE(cells[4].toDouble(), r.ChangeUm);
        QCOMPARE(cells[5].toDouble(), r.Turns);
        QCOMPARE(cells[6].toDouble(), r.Degrees);
    }
    // The summary's largest deviation is the one the command line's table states.
    const PredictedOutflow& p = *panel.Predicted();
    const QString largest =
        panel.Measured()
            ? QString::number(panel.Measured()->MeasuredLargest, 'f', 3) + " % measured, " +
                  QString::number(panel.Measured()->PredictedLargest, 'f', 3) + " % predicted"
            : "largest deviation " + QString::number(p.LargestPercent, 'f', 3) +
                  " % of the mean outflow, at segment " + QString::number(p.LargestSegment);
    QVERIFY2(table.contains(largest), qPrintable(largest + "\n" + table));
    QVERIFY2(panel.Summary()->text().contains(largest), qPrintable(panel.Summary()->text()));
    // What the table and the chart show is the schedule.
    QCOMPARE(panel.Table()->rowCount(), static_cast<int>(schedule.Rows.size()));
    QCOMPARE(panel.Table()->item(0, 4)->text(), QString::number(schedule.Rows[0].Turns, 'f', 3));
    const auto points = panel.TurnsChart()->Series(0)->points();
    QCOMPARE(static_cast<std::size_t>(points.size()), schedule.Rows.size());
    QCOMPARE(points.back().y(), schedule.Rows.back().Turns);
}

const QString MeasuredFixture =
    QStringLiteral(CORVALITH_SOURCE_DIR "/docs/examples/measured-profile.csv");

}  // namespace

class BoltsPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void DefaultDieScheduleIsTheCommandLines();
    void EveryKeyRecalculatesAndCouplingFollowsTheCommandLine();
    void MaterialMeltScheduleIsTheCommandLines();
    void RefusedFieldIsMarkedAndMended();
    void UnusableDieFieldMakesTheScheduleStale();
    void MeasuredProfileThenARefusedFile();
    void SettingsAndProfileSurviveSavingAndReopening();

private:
    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<WorkbenchWindow> window_;
    ScriptedDialogs* dialogs_ = nullptr;
    BoltsPanel* panel_ = nullptr;
};

void BoltsPanelTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void BoltsPanelTest::init() {
    guard_ = std::make_unique<ModalGuard>();
    scratch_ = std::make_unique<ScratchFolder>();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs_ = dialogs.get();
    window_ = std::make_unique<WorkbenchWindow>(std::move(dialogs));
    window_->resize(1280, 860);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(window_->ShowPanel("bolts"));
    panel_ = window_->Bolts();
    QCOMPARE(window_->Panels()->currentWidget(), panel_);
}

void BoltsPanelTest::cleanup() {
    window_.reset();
    scratch_.reset();
    const QString seen = guard_->Seen();
    guard_.reset();
    QVERIFY2(seen.isEmpty(), qPrintable("unexpected modal window: " + seen));
}

void BoltsPanelTest::DefaultDieScheduleIsTheCommandLines() {
    QVERIFY(!panel_->IsStale());
    CompareWithCli(*panel_, {"--pitch", "25.4", "--first", "12.7", "--lead", "0.5"});
    // The README's figures: 13 bolts, 0.103 % left after the solve.
    QCOMPARE(panel_->Schedule()->Rows.size(), std::size_t{13});
    QVERIFY2(panel_->Summary()->text().contains("0.103 %"), qPrintable(panel_->Summary()->text()));
    QVERIFY(panel_->ThicknessChart()->isHidden());
}

void BoltsPanelTest::EveryKeyRecalculatesAndCouplingFollowsTheCommandLine() {
    TypeInto(panel_->Edit(keys::BoltPitch), "30");
    TypeInto(panel_->Edit(keys::BoltLead), "0.75");
    TypeInto(panel_->Edit(keys::BoltTransmission), "0.8");
    TypeInto(panel_->Edit(keys::BoltNeighbour), "0.3,0.1");
    QVERIFY(!panel_->IsStale());
    CompareWithCli(*panel_, {"--pitch", "30", "--first", "12.7", "--lead", "0.75", "--transmission",
                             "0.8", "--neighbour", "0.3,0.1"});
    // A die field too: the flow index goes into the schedule at once.
    TypeInto(window_->Inputs()->Edit("flowIndex"), "0.5");
    QVERIFY(!panel_->IsStale());
    QFile data(scratch_->FilePath("die.txt"));
    QVERIFY(window_->ExportDataFile(data.fileName()));
    CompareWithCli(*panel_,
                   {data.fileName(), "--fluid-from-file", "--pitch", "30", "--first", "12.7",
                    "--lead", "0.75", "--transmission", "0.8", "--neighbour", "0.3,0.1"});
}

void BoltsPanelTest::MaterialMeltScheduleIsTheCommandLines() {
    // A Cross melt from the built-in materials: its own network, as --material takes it.
    window_->Change({{keys::MeltSource, QStringLiteral("material")},
                     {keys::Material, QStringLiteral("pmma-rv825")},
                     {keys::Temperature, QStringLiteral("250")}},
                    "material");
    QVERIFY2(!panel_->IsStale(), qPrintable(panel_->StaleNote()->text()));
    CompareWithCli(*panel_, {"--pitch", "25.4", "--first", "12.7", "--lead", "0.5", "--material",
                             "pmma-rv825", "--temperature", "250"});
}

void BoltsPanelTest::RefusedFieldIsMarkedAndMended() {
    const std::vector<BoltRow> before = panel_->Schedule()->Rows;
    struct Case {
        const char* name;
        const char* key;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"pitch zero", keys::BoltPitch, "0", "Bolt pitch must be a positive number of mm, not '0'"},
        {"first negative", keys::BoltFirst, "-1",
         "First bolt at must be a number of mm from the inlet end (0 or more), not '-1'"},
        {"lead no number", keys::BoltLead, "0.5x",
         "must be a positive number of mm per revolution, not '0.5x'"},
        {"transmission over 1", keys::BoltTransmission, "1.2", "in (0, 1]"},
        // The command line's words for the same texts (its own rules, lip/BoltOptions.h).
        {"transmission zero", keys::BoltTransmission, "0",
         "Transmission must be a positive number, not '0'"},
        {"coupling beyond a double", keys::BoltNeighbour, "0.1,1e400",
         "Neighbour coupling: the value lies beyond the range of a double, not '1e400'"},
        {"coupling not a ratio", keys::BoltNeighbour, "0.3,a",
         "must be gap ratios R1[,R2,...] within +-10"},
        {"coupling too strong", keys::BoltNeighbour, "0.5", "diagonally dominant"},
        {"no bolt on the die", keys::BoltFirst, "5000", ""},
    };
    for (const Case& c : cases) {
        QLineEdit* edit = panel_->Edit(c.key);
        const QString good = edit->text();
        TypeInto(edit, c.text);
        QVERIFY2(panel_->IsStale(), c.name);
        QVERIFY2(panel_->TurnsChart()->IsStale(), c.name);
        QVERIFY2(!panel_->Table()->isEnabled(), c.name);
        QVERIFY2(!panel_->Summary()->isEnabled(), c.name);
        // The last schedule stays on show, faded (that of the last usable key).
        QVERIFY2(panel_->Schedule().has_value(), c.name);
        QCOMPARE(static_cast<std::size_t>(panel_->Table()->rowCount()),
                 panel_->Schedule()->Rows.size());
        if (*c.reason != '\0') {
            QVERIFY2(edit->styleSheet().contains("border"), c.name);
            QVERIFY2(panel_->Problem(c.key)->isVisibleTo(panel_), c.name);
            QVERIFY2(panel_->Problem(c.key)->text().contains(c.reason),
                     qPrintable(panel_->Problem(c.key)->text()));
        } else {
            QVERIFY2(panel_->StaleNote()->text().contains("No schedule: "),
                     qPrintable(panel_->StaleNote()->text()));
        }
        TypeInto(edit, good);
        QVERIFY2(!panel_->IsStale(), c.name);
        QVERIFY2(panel_->Table()->isEnabled(), c.name);
        QVERIFY2(edit->styleSheet().isEmpty(), c.name);
        QVERIFY2(panel_->Problem(c.key)->isHidden(), c.name);
        QCOMPARE(panel_->Schedule()->Rows.back().Turns, before.back().Turns);
    }
    QVERIFY(dialogs_->Errors.isEmpty());
    // Undo with the cursor in a field takes the panel's edits back too.
    TypeInto(panel_->Edit(keys::BoltPitch), "0");
    QVERIFY(panel_->IsStale());
    window_->UndoStack().undo();
    QCOMPARE(panel_->Edit(keys::BoltPitch)->text(), QStringLiteral("25.4"));
    QVERIFY(!panel_->IsStale());
}

void BoltsPanelTest::UnusableDieFieldMakesTheScheduleStale() {
    const double turns = panel_->Schedule()->Rows.front().Turns;
    QLineEdit* flowIndex = window_->Inputs()->Edit("flowIndex");
    const QString good = flowIndex->text();
    TypeInto(flowIndex, "x");
    QVERIFY(panel_->IsStale());
    QVERIFY(panel_->StaleNote()->text().contains("die input"));
    QCOMPARE(panel_->Schedule()->Rows.front().Turns, turns);
    TypeInto(flowIndex, good);
    QVERIFY(!panel_->IsStale());
    QCOMPARE(panel_->Schedule()->Rows.front().Turns, turns);
}

void BoltsPanelTest::MeasuredProfileThenARefusedFile() {
    dialogs_->Chosen = MeasuredFixture;
    QTest::mouseClick(panel_->ImportButton(), Qt::LeftButton);
    QCOMPARE(dialogs_->FileDialogs, 1);
    QVERIFY2(!panel_->IsStale(), qPrintable(panel_->StaleNote()->text()));
    QVERIFY(panel_->Measured().has_value());
    QVERIFY(panel_->ThicknessChart()->isVisibleTo(panel_));
    CompareWithCli(*panel_, {"--pitch", "25.4", "--first", "12.7", "--lead", "0.5", "--measured",
                             MeasuredFixture});
    QVERIFY2(panel_->Summary()->text().contains("6.384 % measured, 0.124 % predicted"),
             qPrintable(panel_->Summary()->text()));
    const auto measured = panel_->ThicknessChart()->Series(0)->points();
    QCOMPARE(static_cast<std::size_t>(measured.size()), panel_->Measured()->MeasuredPercent.size());
    QCOMPARE(panel_->ThicknessChart()->Series(1)->points().back().y(),
             panel_->Measured()->PredictedPercent.back());
    const std::vector<BoltRow> good = panel_->Schedule()->Rows;

    // A refused file right after: the good one's schedule stays, but stale.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"no number", "position_mm,thickness_um\n2.5,112\n7.5,abc\n", "line 3"},
        {"thickness zero", "2.5,112\n7.5,0\n12.5,111\n", "line 2"},
        {"positions back", "2.5,112\n7.5,113\n5,111\n", "line 3"},
        {"one point", "2.5,112\n", ""},
    };
    for (const Case& c : cases) {
        const QString path = scratch_->FilePath(QString::fromLatin1(c.name) + ".csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        dialogs_->Chosen = path;
        QTest::mouseClick(panel_->ImportButton(), Qt::LeftButton);
        QVERIFY2(panel_->IsStale(), c.name);
        QVERIFY2(panel_->ThicknessChart()->IsStale(), c.name);
        QVERIFY2(panel_->ProfileProblem()->isVisibleTo(panel_), c.name);
        QVERIFY2(panel_->ProfileProblem()->text().startsWith(path + ": "),
                 qPrintable(panel_->ProfileProblem()->text()));
        QVERIFY2(panel_->ProfileProblem()->text().contains(c.reason),
                 qPrintable(panel_->ProfileProblem()->text()));
        QVERIFY2(panel_->ProfileLine()->text().contains(path), c.name);
        QCOMPARE(panel_->Schedule()->Rows.front().Turns, good.front().Turns);
        // Undo goes back to the good profile, current again.
        window_->UndoStack().undo();
        QVERIFY2(!panel_->IsStale(), c.name);
        QVERIFY2(panel_->ProfileProblem()->isHidden(), c.name);
    }
    // A file that is not there says so, the same way.
    dialogs_->Chosen = scratch_->FilePath("gone.csv");
    QTest::mouseClick(panel_->ImportButton(), Qt::LeftButton);
    QVERIFY(panel_->IsStale());
    QVERIFY2(panel_->ProfileProblem()->text().contains("can not be opened"),
             qPrintable(panel_->ProfileProblem()->text()));
    // Clearing the profile gives the schedule for uniform outflow again.
    QTest::mouseClick(panel_->ClearButton(), Qt::LeftButton);
    QVERIFY(!panel_->IsStale());
    QVERIFY(!panel_->Measured().has_value());
    QVERIFY(panel_->ThicknessChart()->isHidden());
    QVERIFY(dialogs_->Errors.isEmpty());
}

// The panel's settings and the imported profile go into the project file and
// come back from it, the profile's points even when its file is gone.
void BoltsPanelTest::SettingsAndProfileSurviveSavingAndReopening() {
    const QString scan = scratch_->FilePath("scan.csv");
    QVERIFY(QFile::copy(MeasuredFixture, scan));
    dialogs_->Chosen = scan;
    QTest::mouseClick(panel_->ImportButton(), Qt::LeftButton);
    TypeInto(panel_->Edit(keys::BoltPitch), "30");
    TypeInto(panel_->Edit(keys::BoltLead), "0.75");
    TypeInto(panel_->Edit(keys::BoltTransmission), "0.8");
    TypeInto(panel_->Edit(keys::BoltNeighbour), "0.3,0.1");
    QVERIFY2(!panel_->IsStale(), qPrintable(panel_->StaleNote()->text()));
    QVERIFY(panel_->Measured().has_value());
    const std::vector<BoltRow> rows = panel_->Schedule()->Rows;
    const std::vector<double> predicted = panel_->Measured()->PredictedPercent;

    const QString path = scratch_->FilePath("die.cvproj");
    QVERIFY(window_->SaveProject(path));
    QVERIFY(QFile::remove(scan));
    window_->Change(BoltsPanel::DefaultValues(), "defaults");
    QVERIFY(!panel_->Measured().has_value());
    QVERIFY(window_->OpenProject(path));
    QCOMPARE(panel_->Edit(keys::BoltPitch)->text(), QString("30"));
    QCOMPARE(panel_->Edit(keys::BoltFirst)->text(), QString("12.7"));
    QCOMPARE(panel_->Edit(keys::BoltLead)->text(), QString("0.75"));
    QCOMPARE(panel_->Edit(keys::BoltTransmission)->text(), QString("0.8"));
    QCOMPARE(panel_->Edit(keys::BoltNeighbour)->text(), QString("0.3,0.1"));
    QVERIFY2(panel_->ProfileLine()->text().contains(scan),
             qPrintable(panel_->ProfileLine()->text()));
    QVERIFY2(!panel_->IsStale(), qPrintable(panel_->StaleNote()->text()));
    QVERIFY(panel_->Measured().has_value());
    QCOMPARE(panel_->Measured()->PredictedPercent, predicted);
    QCOMPARE(panel_->Schedule()->Rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        QCOMPARE(panel_->Schedule()->Rows[i].Turns, rows[i].Turns);

    // A refused field is not saved as something else: the save is refused.
    TypeInto(panel_->Edit(keys::BoltPitch), "0");
    QVERIFY(!window_->SaveProject(path));
    QCOMPARE(dialogs_->Errors.size(), 1);
    QVERIFY2(dialogs_->Errors[0].contains("Bolt pitch must be a positive number of mm"),
             qPrintable(dialogs_->Errors[0]));

    // Back at the defaults, the project is the version 1 file it was before.
    window_->Change(BoltsPanel::DefaultValues(), "defaults");
    QVERIFY(window_->SaveProject(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains("\"bolts\""));
    QVERIFY(text.contains("\"version\": 1,"));
}

}  // namespace corvalith::test

QTEST_MAIN(corvalith::test::BoltsPanelTest)
#include "BoltsPanelTest.moc"
