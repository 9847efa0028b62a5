// Keystroke to redrawn chart in the workbench, and the calculation behind
// it. Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "charts/LiveChart.h"
#include "project/Evaluation.h"
#include "workbench/AnalysePanel.h"
#include "workbench/InputPanel.h"
#include "workbench/ThermalPanel.h"
#include "workbench/WorkbenchWindow.h"

namespace corvalith {
namespace {

Project DieOf(int segments) {
    Project project;
    project.DivisionCount = segments;
    return project;
}

// What every edit costs before drawing: the window's rule and the converged
// network.
void BM_Evaluate(benchmark::State& state) {
    const Project project = DieOf(static_cast<int>(state.range(0)));
    Evaluation evaluation;
    for (auto _ : state) {
        Evaluate(project, evaluation);
        benchmark::DoNotOptimize(evaluation.After.LipOpening.data());
    }
}
BENCHMARK(BM_Evaluate)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same with the default Cross melt: the melt network, converged and
// adjusted, and the die's wall-shear-rate span.
void BM_EvaluateCross(benchmark::State& state) {
    Project project = DieOf(static_cast<int>(state.range(0)));
    project.Melt.Model = "cross";
    Evaluation evaluation;
    for (auto _ : state) {
        Evaluate(project, evaluation);
        benchmark::DoNotOptimize(evaluation.After.LipOpening.data());
    }
    if (!evaluation.Finished()) state.SkipWithError(evaluation.Problem.c_str());
}
BENCHMARK(BM_EvaluateCross)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// A key typed into the flow rate field until every chart of the analyse
// panel has been painted again.
void BM_KeystrokeToRedrawnCharts(benchmark::State& state) {
    WorkbenchWindow window;
    window.resize(1400, 900);
    window.show();
    window.Edit("divisionCount", QString::number(state.range(0)));
    QApplication::processEvents();
    QLineEdit* field = window.Inputs()->Edit("flowRate");
    field->setFocus();
    field->setText("9.2");
    field->end(false);
    bool typeSix = true;
    for (auto _ : state) {
        // Alternately types a digit and takes it back: 9.26, 9.2, 9.26, ...
        if (typeSix) {
            QTest::keyClick(field, Qt::Key_6);
        } else {
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        typeSix = !typeSix;
        for (LiveChartView* chart : window.Analyse()->Charts()) chart->viewport()->repaint();
    }
    if (window.IsStale()) state.SkipWithError("the results went stale");
}
BENCHMARK(BM_KeystrokeToRedrawnCharts)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The same keystroke with a Cross melt, whose die goes through the melt
// network (converged, then adjusted) and whose viscosity chart is drawn too.
void BM_KeystrokeToRedrawnChartsCross(benchmark::State& state) {
    WorkbenchWindow window;
    window.resize(1400, 900);
    window.show();
    window.Edit("melt.model", "cross");
    window.Edit("divisionCount", QString::number(state.range(0)));
    QApplication::processEvents();
    QLineEdit* field = window.Inputs()->Edit("flowRate");
    field->setFocus();
    field->setText("9.2");
    field->end(false);
    bool typeSix = true;
    for (auto _ : state) {
        if (typeSix) {
            QTest::keyClick(field, Qt::Key_6);
        } else {
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        typeSix = !typeSix;
        for (LiveChartView* chart : window.Analyse()->Charts()) chart->viewport()->repaint();
    }
    if (window.IsStale() || !window.LastEvaluation().WallShearRates)
        state.SkipWithError("the Cross melt's results went stale");
}
BENCHMARK(BM_KeystrokeToRedrawnChartsCross)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The drawing alone: the charts given a result and painted.
void BM_RedrawCharts(benchmark::State& state) {
    WorkbenchWindow window;
    window.resize(1400, 900);
    window.show();
    window.Edit("divisionCount", QString::number(state.range(0)));
    QApplication::processEvents();
    const Evaluation evaluation = window.LastEvaluation();
    for (auto _ : state) {
        window.Analyse()->Show(evaluation);
        for (LiveChartView* chart : window.Analyse()->Charts()) chart->viewport()->repaint();
    }
}
BENCHMARK(BM_RedrawCharts)->Arg(100)->Unit(benchmark::kMillisecond);

// The same keystroke with die temperatures: ldpe-rao at 220 °C, two heater
// zones per body, the thermal run (settled, adjusted, and its isothermal
// comparison) and the temperature charts drawn beside the analyse charts.
void BM_KeystrokeToRedrawnChartsThermal(benchmark::State& state) {
    WorkbenchWindow window;
    window.resize(1400, 900);
    window.show();
    window.Change({{keys::MeltSource, QStringLiteral("material")},
                   {keys::Material, QStringLiteral("ldpe-rao")},
                   {keys::Temperature, QStringLiteral("220")},
                   {keys::ThermalOn, true},
                   {keys::ThermalWalls, QStringLiteral("zones")},
                   {keys::ManifoldEdges, QVariant::fromValue(QList<double>{0.0, 100.0, 325.0})},
                   {keys::ManifoldSetPoints, QVariant::fromValue(QList<double>{222.0, 216.0})},
                   {keys::LipEdges, QVariant::fromValue(QList<double>{0.0, 200.0, 325.0})},
                   {keys::LipSetPoints, QVariant::fromValue(QList<double>{221.0, 218.0})}},
                  "temperatures");
    window.Edit("divisionCount", QString::number(state.range(0)));
    QApplication::processEvents();
    QLineEdit* field = window.Inputs()->Edit("flowRate");
    field->setFocus();
    field->setText("9.2");
    field->end(false);
    bool typeSix = true;
    for (auto _ : state) {
        if (typeSix) {
            QTest::keyClick(field, Qt::Key_6);
        } else {
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        typeSix = !typeSix;
        for (LiveChartView* chart : window.Analyse()->Charts()) chart->viewport()->repaint();
        window.Thermal()->ExitChart()->viewport()->repaint();
        window.Thermal()->ManifoldChart()->viewport()->repaint();
    }
    if (window.IsStale() || window.Thermal()->IsStale())
        state.SkipWithError("the thermal results went stale");
}
BENCHMARK(BM_KeystrokeToRedrawnChartsThermal)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalith

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
