// The workbench's die temperatures under the offscreen platform: the
// results are the command line's, zone edits undo, projects keep them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <memory>

#include "charts/LiveChart.h"
#include "tests/gui/GuiFixture.h"
#include "workbench/ZoneChart.h"
#include "workbench/AnalysePanel.h"
#include "workbench/BoltsPanel.h"
#include "workbench/ThermalPanel.h"
#include "workbench/WorkbenchWindow.h"

namespace corvalith::test {

namespace {

class QuietDialogs final : public WorkbenchDialogs {
public:
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    void ShowError(QWidget*, const QString& title, const QString& text) override {
        Errors << title + ": " + text;
    }
    bool Ask(QWidget*, const QString&, const QString&) override { return false; }
    UnsavedAnswer AskToSave(QWidget*, const QString&, const QString&) override {
        ++Asked;
        return UnsavedAnswer::Discard;
    }
    QStringList Errors;
    int Asked = 0;
};

void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

std::vector<double> Ys(const LiveChartView* chart, int series) {
    std::vector<double> y;
    for (const QPointF& p : chart->Series(series)->points()) y.push_back(p.y());
    return y;
}

bool Near(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); }

// The live run starts warm from the last edit's temperatures: the same state
// gives the same temperatures to the Picard loop's tolerance, not bit for bit.
bool SameTemperatures(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= ThermalTolerance)) return false;
    return true;
}

// The zones of both bodies, as the command line's zones file below gives them.
const QList<double> ManifoldEdges{0.0, 100.0, 325.0};
const QList<double> ManifoldSetPoints{222.0, 216.0};
const QList<double> LipEdges{0.0, 200.0, 325.0};
const QList<double> LipSetPoints{221.0, 218.0};
const char* const ZonesCsv =
    "body,from,to,set\nmanifold,0,100,222\nmanifold,100,325,216\nlip,0,200,221\nlip,200,325,218\n";

}  // namespace

class ThermalWorkbenchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    void init() {
        guard_ = std::make_unique<ModalGuard>();
        scratch_ = std::make_unique<ScratchFolder>();
        auto dialogs = std::make_unique<QuietDialogs>();
        dialogs_ = dialogs.get();
        window_ = std::make_unique<WorkbenchWindow>(std::move(dialogs));
        window_->resize(1280, 860);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(window_->ShowPanel("temperatures"));
    }
    void cleanup() {
        window_.reset();
        scratch_.reset();
        const QString seen = guard_->Seen();
        guard_.reset();
        QVERIFY2(seen.isEmpty(), qPrintable("unexpected modal window: " + seen));
    }

    void ZoneResultsAreTheCommandLines();
    void TypedMeltIsRefusedPlainlyAndUnusableFieldsMarkStale();
    void ZoneEditIsOneUndoStep();
    void ProjectWithTemperaturesSavedAndReopened();
    void TemperaturesSwitchedOffKeepTheirZones();
    void ZoneChartDragIsOneUndoStepWithLiveResults();
    void ZoneChartEdgeDragMovesOneEdge();
    void UndoUnderADragThatTakesItsZoneAwayEndsTheDrag();
    void UndoWithTheCursorInAZoneCell();
    void CellTypingLeftOpenIsAskedAboutOnQuit();
    void SplitAndMergeZoneAreOneStepEach();
    void ThermalEditsAreNamedInTheUndoText();
    void NewDieSetsEveryPanelToItsDefaults();

private:
    // ldpe-rao at 220 °C with the zones above, set through the panel.
    void SetUpZones();
    // The zones of one body as the document, the table and the chart hold them.
    void ExpectZonesEverywhere(int body, const QList<double>& edges, const QList<double>& points);

    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<WorkbenchWindow> window_;
    QuietDialogs* dialogs_ = nullptr;
};

void ThermalWorkbenchTest::SetUpZones() {
    // Off at first: said plainly, nothing marked stale, since nothing was calculated.
    ThermalPanel* off = window_->Thermal();
    QVERIFY(!off->IsStale());
    QVERIFY2(off->StaleNote()->text().startsWith("Die temperatures are off: tick"),
             qPrintable(off->StaleNote()->text()));
    window_->Change({{keys::MeltSource, QStringLiteral("material")},
                     {keys::Material, QStringLiteral("ldpe-rao")}},
                    "material");
    ThermalPanel* panel = window_->Thermal();
    panel->Enabled()->click();
    QVERIFY(window_->Doc().Value(keys::ThermalOn).toBool());
    TypeInto(panel->Field(keys::Temperature), "220");
    panel->Walls()->setCurrentIndex(2);
    // Four zones per body by default, at the wall temperature.
    QCOMPARE(panel->Zones()->rowCount(), 8);
    window_->Change({{keys::ManifoldEdges, QVariant::fromValue(ManifoldEdges)},
                     {keys::ManifoldSetPoints, QVariant::fromValue(ManifoldSetPoints)},
                     {keys::LipEdges, QVariant::fromValue(LipEdges)},
                     {keys::LipSetPoints, QVariant::fromValue(QList<double>{221.0, 230.0})}},
                    "zones");
    QCOMPARE(panel->Zones()->rowCount(), 4);
    // The last set point typed into the table as a user would.
    panel->Zones()->item(3, 3)->setText("218");
    QCOMPARE(window_->Doc().Value(keys::LipSetPoints).value<QList<double>>(), LipSetPoints);
    QVERIFY2(!panel->IsStale(), qPrintable(panel->StaleNote()->text()));
}

void ThermalWorkbenchTest::ZoneResultsAreTheCommandLines() {
    SetUpZones();
    QFile zones(scratch_->FilePath("zones.csv"));
    QVERIFY(zones.open(QIODevice::WriteOnly));
    zones.write(ZonesCsv);
    zones.close();
    QProcess cli;
    cli.start(CORVALITH_CLI,
              {"--material", "ldpe-rao", "--melt-temperature", "220", "--zones", zones.fileName(),
               "-o", scratch_->FilePath("r.txt"), "--json", scratch_->FilePath("r.json")});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QFile jsonFile(scratch_->FilePath("r.json"));
    QVERIFY(jsonFile.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(jsonFile.readAll()).object();
    const QJsonObject thermal = json["thermal"].toObject();
    const QJsonArray segments = thermal["segments"].toArray();
    QCOMPARE(segments.size(), 20);

    const auto exit = Ys(window_->Thermal()->ExitChart(), 0);
    QCOMPARE(exit.size(), std::size_t{20});
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const double expected = segments[i].toObject()["exit_temperature_c"].toDouble();
        QVERIFY2(Near(exit[static_cast<std::size_t>(i)], expected),
                 qPrintable(QString("segment %1: %2 against %3")
                                .arg(i + 1)
                                .arg(exit[static_cast<std::size_t>(i)], 0, 'g', 17)
                                .arg(expected, 0, 'g', 17)));
    }
    const QJsonArray manifold = thermal["manifold_temperature_c"].toArray();
    const auto along = Ys(window_->Thermal()->ManifoldChart(), 0);
    QCOMPARE(along.size(), static_cast<std::size_t>(manifold.size()));
    for (qsizetype k = 0; k < manifold.size(); ++k)
        QVERIFY(Near(along[static_cast<std::size_t>(k)], manifold[k].toDouble()));
    const QString summary = window_->Thermal()->Summary()->text();
    QVERIFY2(summary.contains(QString::number(thermal["inlet_pressure_mpa"].toDouble(), 'f', 4)),
             qPrintable(summary));
    QVERIFY2(summary.contains(
                 QString::number(thermal["isothermal_inlet_pressure_mpa"].toDouble(), 'f', 4)),
             qPrintable(summary));
    // The analyse charts take the lips the thermal adjustment gives.
    const QJsonArray lips = json["end"].toObject()["segments"].toObject()["LipOpening"].toArray();
    const auto lipChart = Ys(window_->Analyse()->Lip(), 1);
    QCOMPARE(lipChart.size(), static_cast<std::size_t>(lips.size()));
    for (qsizetype i = 0; i < lips.size(); ++i)
        QVERIFY(Near(lipChart[static_cast<std::size_t>(i)], lips[i].toDouble()));
}

void ThermalWorkbenchTest::TypedMeltIsRefusedPlainlyAndUnusableFieldsMarkStale() {
    ThermalPanel* panel = window_->Thermal();
    panel->Enabled()->click();
    QVERIFY(panel->IsStale());
    QVERIFY2(panel->StaleNote()->text().contains("temperature law"),
             qPrintable(panel->StaleNote()->text()));
    // The isothermal results stay in the analyse panel.
    QVERIFY(!window_->Analyse()->IsStale());

    window_->Change({{keys::MeltSource, QStringLiteral("material")},
                     {keys::Material, QStringLiteral("ldpe-rao")}},
                    "material");
    TypeInto(panel->Field(keys::Temperature), "220");
    QVERIFY2(!panel->IsStale(), qPrintable(panel->StaleNote()->text()));
    const auto before = Ys(panel->ExitChart(), 0);
    TypeInto(panel->Field(keys::HeatCapacity), "2.6");
    const auto last = Ys(panel->ExitChart(), 0);
    QTest::keyClick(panel->Field(keys::HeatCapacity), Qt::Key_E);
    QVERIFY(panel->IsStale());
    QVERIFY(window_->Analyse()->IsStale());
    QVERIFY(!panel->Field(keys::HeatCapacity)->property("problem").toString().isEmpty());
    QCOMPARE(Ys(panel->ExitChart(), 0), last);
    // 2.6e3 is the default again: the results of the default.
    QTest::keyClick(panel->Field(keys::HeatCapacity), Qt::Key_3);
    QVERIFY(!panel->IsStale());
    QVERIFY(SameTemperatures(Ys(panel->ExitChart(), 0), before));
    QVERIFY(panel->Field(keys::HeatCapacity)->property("problem").toString().isEmpty());
}

void ThermalWorkbenchTest::ZoneEditIsOneUndoStep() {
    SetUpZones();
    ThermalPanel* panel = window_->Thermal();
    const auto before = Ys(panel->ExitChart(), 0);
    const int steps = window_->UndoStack().index();
    panel->Zones()->item(0, 3)->setText("230");
    QCOMPARE(window_->UndoStack().index(), steps + 1);
    const auto after = Ys(panel->ExitChart(), 0);
    QVERIFY(after != before);
    // A warmer manifold zone at the inlet warms the melt there.
    QVERIFY(after.front() > before.front());
    window_->UndoStack().undo();
    QCOMPARE(panel->Zones()->item(0, 3)->text(), QString("222"));
    QVERIFY(SameTemperatures(Ys(panel->ExitChart(), 0), before));
    // A cell that is not a number is refused and keeps its value.
    panel->Zones()->item(1, 2)->setText("far");
    QCOMPARE(window_->UndoStack().index(), steps);
    QCOMPARE(panel->Zones()->item(1, 2)->text(), QString("325"));
    // Edges that do not ascend mark the results stale, naming the body.
    panel->Zones()->item(0, 2)->setText("400");
    QVERIFY(panel->IsStale());
    QVERIFY(window_->findChild<QLabel*>("thermalProblem")->text().contains("Manifold zones"));
    window_->UndoStack().undo();
    QVERIFY(!panel->IsStale());
}

void ThermalWorkbenchTest::ProjectWithTemperaturesSavedAndReopened() {
    SetUpZones();
    const auto saved = window_->CurrentProject();
    QVERIFY(saved && saved->Thermal);
    const auto exit = Ys(window_->Thermal()->ExitChart(), 0);
    const QString path = scratch_->FilePath("warm.cvproj");
    QVERIFY(window_->SaveProject(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(json["version"].toInt(), 3);
    QTest::keySequence(window_.get(), QKeySequence::New);
    QVERIFY(!window_->CurrentProject()->Thermal);
    QVERIFY(!window_->Thermal()->Enabled()->isChecked());
    QVERIFY(window_->OpenProject(path));
    QVERIFY(*window_->CurrentProject() == *saved);
    QVERIFY(window_->Thermal()->Enabled()->isChecked());
    QCOMPARE(window_->Thermal()->Zones()->rowCount(), 4);
    QVERIFY(SameTemperatures(Ys(window_->Thermal()->ExitChart(), 0), exit));
    QVERIFY(dialogs_->Errors.isEmpty());
}

// Switched off, the zones stay in the saved project: switched on again after
// reopening, the same temperatures come back.
void ThermalWorkbenchTest::TemperaturesSwitchedOffKeepTheirZones() {
    SetUpZones();
    const auto exit = Ys(window_->Thermal()->ExitChart(), 0);
    window_->Thermal()->Enabled()->click();
    QVERIFY(!DieTemperaturesOn(*window_->CurrentProject()));
    const QString path = scratch_->FilePath("off.cvproj");
    QVERIFY(window_->SaveProject(path));
    QTest::keySequence(window_.get(), QKeySequence::New);
    QVERIFY(window_->OpenProject(path));
    QVERIFY(!window_->Thermal()->Enabled()->isChecked());
    window_->Thermal()->Enabled()->click();
    QCOMPARE(window_->Thermal()->Zones()->rowCount(), 4);
    QVERIFY(SameTemperatures(Ys(window_->Thermal()->ExitChart(), 0), exit));
    QVERIFY(dialogs_->Errors.isEmpty());
}

void ThermalWorkbenchTest::ExpectZonesEverywhere(int body, const QList<double>& edges,
                                                 const QList<double>& points) {
    const char* edgeKey = body == 0 ? keys::ManifoldEdges : keys::LipEdges;
    const char* pointKey = body == 0 ? keys::ManifoldSetPoints : keys::LipSetPoints;
    QCOMPARE(window_->Doc().Value(edgeKey).value<QList<double>>(), edges);
    QCOMPARE(window_->Doc().Value(pointKey).value<QList<double>>(), points);
    ThermalPanel* panel = window_->Thermal();
    // Table rows: the manifold's zones first, then the lip's.
    const int first =
        body == 0 ? 0
                  : static_cast<int>(
                        window_->Doc().Value(keys::ManifoldSetPoints).value<QList<double>>().size());
    for (int k = 0; k < points.size(); ++k) {
        QCOMPARE(panel->Zones()->item(first + k, 1)->text().toDouble(), edges[k]);
        QCOMPARE(panel->Zones()->item(first + k, 2)->text().toDouble(), edges[k + 1]);
        QCOMPARE(panel->Zones()->item(first + k, 3)->text().toDouble(), points[k]);
    }
    // The chart's steps: two points per zone, in cm.
    const QList<QPointF> steps = panel->ZoneChart()->Series(body)->points();
    QCOMPARE(steps.size(), 2 * points.size());
    for (int k = 0; k < points.size(); ++k) {
        QCOMPARE(steps[2 * k], QPointF(edges[k] / 10.0, points[k]));
        QCOMPARE(steps[2 * k + 1], QPointF(edges[k + 1] / 10.0, points[k]));
    }
}

void ThermalWorkbenchTest::ZoneChartDragIsOneUndoStepWithLiveResults() {
    SetUpZones();
    ThermalPanel* panel = window_->Thermal();
    ZoneChartView* chart = panel->ZoneChart();
    QVERIFY(chart->isEnabled());
    const auto before = Ys(panel->ExitChart(), 0);
    const int steps = window_->UndoStack().index();
    const ZoneChartView::Handle zone{0, 0, false};
    const QPoint start = chart->PointOf(zone);
    QCOMPARE(chart->HandleAt(start), std::optional(zone));
    QWidget* surface = chart->viewport();
    QTest::mousePress(surface, Qt::LeftButton, {}, start);
    QTest::mouseMove(surface, start - QPoint(0, 15));
    // Recalculated while the button is still down.
    const double moving = window_->Doc().Value(keys::ManifoldSetPoints).value<QList<double>>()[0];
    QVERIFY(moving > 222.0);
    const auto live = Ys(panel->ExitChart(), 0);
    QVERIFY(live.front() > before.front());
    for (int dy = 20; dy <= 40; dy += 5) QTest::mouseMove(surface, start - QPoint(0, dy));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, start - QPoint(0, 40));
    QCOMPARE(window_->UndoStack().index(), steps + 1);
    QVERIFY2(window_->UndoStack().undoText().startsWith("Drag the set point of manifold zone 1"),
             qPrintable(window_->UndoStack().undoText()));
    const QList<double> dragged = window_->Doc().Value(keys::ManifoldSetPoints).value<QList<double>>();
    QVERIFY(dragged[0] > moving);
    QCOMPARE(dragged[1], ManifoldSetPoints[1]);
    // Tenths of a kelvin, as the table shows them.
    QCOMPARE(dragged[0], std::round(dragged[0] * 10.0) / 10.0);
    ExpectZonesEverywhere(0, ManifoldEdges, dragged);
    const auto after = Ys(panel->ExitChart(), 0);
    QVERIFY(after.front() > live.front());

    window_->UndoStack().undo();
    ExpectZonesEverywhere(0, ManifoldEdges, ManifoldSetPoints);
    QVERIFY(SameTemperatures(Ys(panel->ExitChart(), 0), before));
    window_->UndoStack().redo();
    ExpectZonesEverywhere(0, ManifoldEdges, dragged);
    QVERIFY(SameTemperatures(Ys(panel->ExitChart(), 0), after));
    // A second drag is a step of its own.
    QTest::mousePress(surface, Qt::LeftButton, {}, chart->PointOf(zone));
    QTest::mouseMove(surface, chart->PointOf(zone) + QPoint(0, 30));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, chart->PointOf(zone));
    QCOMPARE(window_->UndoStack().index(), steps + 2);
    // With one wall temperature the chart takes no drag.
    panel->Walls()->setCurrentIndex(0);
    QVERIFY(!chart->isEnabled());
}

void ThermalWorkbenchTest::ZoneChartEdgeDragMovesOneEdge() {
    SetUpZones();
    ZoneChartView* chart = window_->Thermal()->ZoneChart();
    const int steps = window_->UndoStack().index();
    const ZoneChartView::Handle edge{1, 1, true};
    const QPoint start = chart->PointOf(edge);
    QCOMPARE(chart->HandleAt(start), std::optional(edge));
    QWidget* surface = chart->viewport();
    QTest::mousePress(surface, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 30; dx += 10) QTest::mouseMove(surface, start + QPoint(dx, 0));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, start + QPoint(30, 0));
    QCOMPARE(window_->UndoStack().index(), steps + 1);
    const QList<double> edges = window_->Doc().Value(keys::LipEdges).value<QList<double>>();
    QCOMPARE(edges.size(), 3);
    QVERIFY(edges[1] > LipEdges[1] && edges[1] < LipEdges[2]);
    QCOMPARE(edges[1], std::round(edges[1]));
    ExpectZonesEverywhere(1, {0.0, edges[1], 325.0}, LipSetPoints);
    ExpectZonesEverywhere(0, ManifoldEdges, ManifoldSetPoints);
    // Dragged past the die's end, the edge stops a millimetre short of it.
    QTest::mousePress(surface, Qt::LeftButton, {}, chart->PointOf(edge));
    QTest::mouseMove(surface, chart->PointOf(edge) + QPoint(2000, 0));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, chart->PointOf(edge));
    QCOMPARE(window_->Doc().Value(keys::LipEdges).value<QList<double>>()[1], 324.0);
    window_->UndoStack().undo();
    window_->UndoStack().undo();
    ExpectZonesEverywhere(1, LipEdges, LipSetPoints);
}

void ThermalWorkbenchTest::UndoWithTheCursorInAZoneCell() {
    SetUpZones();
    ThermalPanel* panel = window_->Thermal();
    QTableWidget* table = panel->Zones();
    // One step to take back: a set point typed into the table.
    table->item(1, 3)->setText("214");
    const int steps = window_->UndoStack().index();
    const auto openCell = [&](int row, int column) -> QLineEdit* {
        table->setFocus();
        table->setCurrentCell(row, column);
        table->editItem(table->item(row, column));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor;
    };
    // Nothing typed in the cell: Ctrl+Z is the document's undo.
    QLineEdit* editor = openCell(0, 3);
    QVERIFY(editor != nullptr);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window_->UndoStack().index(), steps - 1);
    ExpectZonesEverywhere(0, ManifoldEdges, ManifoldSetPoints);
    // The cell closed without entering what it held.
    QVERIFY(table->indexWidget(table->model()->index(0, 3)) == nullptr);
    // Typing not yet entered: Ctrl+Z takes back the typing, nothing else.
    editor = openCell(0, 3);
    QVERIFY(editor != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "99");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(window_->UndoStack().index(), steps - 1);
    QVERIFY(table->indexWidget(table->model()->index(0, 3)) == nullptr);
    QCOMPARE(table->item(0, 3)->text(), QString("222"));
    ExpectZonesEverywhere(0, ManifoldEdges, ManifoldSetPoints);
    // Ctrl+Shift+Z in a cell is the document's redo; a value entered is one step.
    editor = openCell(0, 3);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window_->UndoStack().index(), steps);
    ExpectZonesEverywhere(0, ManifoldEdges, {222.0, 214.0});
    editor = openCell(0, 3);
    editor->selectAll();
    QTest::keyClicks(editor, "225");
    QTest::keyClick(editor, Qt::Key_Return);
    // The view enters a cell's value after the key has been handled.
    QCoreApplication::processEvents();
    QCOMPARE(window_->UndoStack().index(), steps + 1);
    ExpectZonesEverywhere(0, ManifoldEdges, {225.0, 214.0});
    // Typing left in a cell as the window closes (cleanup) is dropped.
    editor = openCell(1, 3);
    QTest::keyClicks(editor, "7");
}

void ThermalWorkbenchTest::CellTypingLeftOpenIsAskedAboutOnQuit() {
    SetUpZones();
    window_->UndoStack().setClean();
    QTableWidget* table = window_->Thermal()->Zones();
    table->setFocus();
    table->setCurrentCell(0, 3);
    table->editItem(table->item(0, 3));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "230");
    // Quit with the cell still open: its value is entered, and so asked about.
    QVERIFY(window_->close());
    QCOMPARE(dialogs_->Asked, 1);
    QCOMPARE(window_->Doc().Value(keys::ManifoldSetPoints).value<QList<double>>(),
             (QList<double>{230.0, 216.0}));
}

void ThermalWorkbenchTest::SplitAndMergeZoneAreOneStepEach() {
    SetUpZones();
    ThermalPanel* panel = window_->Thermal();
    auto* split = panel->findChild<QPushButton*>("thermalSplitZone");
    auto* merge = panel->findChild<QPushButton*>("thermalMergeZone");
    const int steps = window_->UndoStack().index();
    // The manifold's second zone split in two at its middle, at its set point.
    panel->Zones()->setCurrentCell(1, 3);
    split->click();
    QCOMPARE(window_->UndoStack().index(), steps + 1);
    ExpectZonesEverywhere(0, {0.0, 100.0, 212.5, 325.0}, {222.0, 216.0, 216.0});
    ExpectZonesEverywhere(1, LipEdges, LipSetPoints);
    QCOMPARE(panel->Zones()->rowCount(), 5);
    // The lip's first zone merged with the next: one zone at its set point.
    panel->Zones()->setCurrentCell(3, 0);
    merge->click();
    QCOMPARE(window_->UndoStack().index(), steps + 2);
    ExpectZonesEverywhere(1, {0.0, 325.0}, {221.0});
    // The last zone of a body has no next to merge with.
    panel->Zones()->setCurrentCell(3, 0);
    merge->click();
    QCOMPARE(window_->UndoStack().index(), steps + 2);
    window_->UndoStack().undo();
    window_->UndoStack().undo();
    ExpectZonesEverywhere(0, ManifoldEdges, ManifoldSetPoints);
    ExpectZonesEverywhere(1, LipEdges, LipSetPoints);
}

void ThermalWorkbenchTest::ThermalEditsAreNamedInTheUndoText() {
    SetUpZones();
    TypeInto(window_->Thermal()->Field(keys::Density), "780");
    QCOMPARE(window_->UndoStack().undoText(), QString("Edit Melt density"));
    TypeInto(window_->Thermal()->Field(keys::Conductivity), "x");
    // The stale note names the field by its label too.
    QVERIFY2(window_->Thermal()->StaleNote()->text().contains("Melt conductivity"),
             qPrintable(window_->Thermal()->StaleNote()->text()));
}

void ThermalWorkbenchTest::NewDieSetsEveryPanelToItsDefaults() {
    SetUpZones();
    window_->Edit(keys::BoltPitch, QStringLiteral("30"));
    window_->Edit(keys::BoltNeighbour, QStringLiteral("0.2"));
    QTest::keySequence(window_.get(), QKeySequence::New);
    // The quiet dialogs discard the unsaved changes when asked.
    const QHash<QString, QVariant> defaults = BoltsPanel::DefaultValues();
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        QCOMPARE(window_->Doc().Value(it.key()), it.value());
    QVERIFY(!window_->CurrentProject()->Thermal);
    QCOMPARE(window_->Doc().Value(keys::ManifoldSetPoints).value<QList<double>>(), QList<double>());
    QCOMPARE(window_->Thermal()->Zones()->rowCount(), 0);
    QVERIFY(window_->Thermal()->ZoneChart()->Series(0)->points().isEmpty());
    QCOMPARE(window_->UndoStack().count(), 0);
}

void ThermalWorkbenchTest::UndoUnderADragThatTakesItsZoneAwayEndsTheDrag() {
    SetUpZones();
    ThermalPanel* panel = window_->Thermal();
    ZoneChartView* chart = panel->ZoneChart();
    panel->Zones()->setCurrentCell(1, 3);
    panel->findChild<QPushButton*>("thermalSplitZone")->click();
    const ZoneChartView::Handle third{0, 2, false};
    const QPoint start = chart->PointOf(third);
    QWidget* surface = chart->viewport();
    QTest::mousePress(surface, Qt::LeftButton, {}, start);
    QTest::mouseMove(surface, start - QPoint(0, 15));
    QVERIFY(chart->Dragging());
    // Ctrl+Z twice with the button still down: the drag, then the split.
    window_->UndoStack().undo();
    window_->UndoStack().undo();
    ExpectZonesEverywhere(0, ManifoldEdges, ManifoldSetPoints);
    QVERIFY(!chart->Dragging());
    QTest::mouseMove(surface, start - QPoint(0, 30));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, start - QPoint(0, 30));
    ExpectZonesEverywhere(0, ManifoldEdges, ManifoldSetPoints);
}

}  // namespace corvalith::test

QTEST_MAIN(corvalith::test::ThermalWorkbenchTest)
#include "ThermalWorkbenchTest.moc"
