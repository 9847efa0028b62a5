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
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <memory>

#include "charts/LiveChart.h"
#include "tests/gui/GuiFixture.h"
#include "workbench/AnalysePanel.h"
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
        return UnsavedAnswer::Discard;
    }
    QStringList Errors;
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

private:
    // ldpe-rao at 220 °C with the zones above, set through the panel.
    void SetUpZones();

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

}  // namespace corvalith::test

QTEST_MAIN(corvalith::test::ThermalWorkbenchTest)
#include "ThermalWorkbenchTest.moc"
