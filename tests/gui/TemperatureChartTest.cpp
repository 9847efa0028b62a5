// The die-temperature chart of --plot: every line the figure holds, in cm,
// inside the axes' ranges; insulated walls draw no wall line.
#include <QApplication>
#include <QTest>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

#include "charts/TemperatureCharts.h"

namespace corvalith::test {

class TemperatureChartTest : public QObject {
    Q_OBJECT

private slots:
    void drawsEveryLineInsideItsAxes();
    void insulatedWallsDrawNoWallLine();
    void nothingToDrawGivesNoChart();
};

namespace {

TemperatureFigure Zoned() {
    TemperatureFigure figure;
    figure.ManifoldWall = {{0.0, 225.0}, {100.0, 225.0}, {100.0, 215.0}, {325.0, 215.0}};
    figure.LipWall = {{0.0, 220.0}, {325.0, 220.0}};
    figure.Melt = {{0.0, 220.0}, {162.5, 221.5}, {325.0, 218.0}};
    figure.Exit = {{81.25, 222.0}, {243.75, 216.5}};
    return figure;
}

}  // namespace

void TemperatureChartTest::drawsEveryLineInsideItsAxes() {
    const auto chart = BuildTemperatureChart(Zoned());
    QVERIFY(chart);
    QCOMPARE(chart->objectName(), QString("temperature"));
    const auto series = chart->series();
    QCOMPARE(series.size(), 4);
    const QStringList names{"Manifold wall", "Lip wall", "Melt (manifold)", "Exit"};
    const int counts[] = {4, 2, 3, 2};
    auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    QVERIFY(x && y);
    QCOMPARE(x->min(), 0.0);
    QCOMPARE(x->max(), 32.5);  // mm drawn in cm
    for (int k = 0; k < series.size(); ++k) {
        auto* line = qobject_cast<QXYSeries*>(series[k]);
        QVERIFY(line);
        QCOMPARE(line->name(), names[k]);
        QCOMPARE(line->count(), counts[k]);
        for (const QPointF& p : line->points()) QVERIFY(p.y() > y->min() && p.y() < y->max());
    }
}

void TemperatureChartTest::insulatedWallsDrawNoWallLine() {
    TemperatureFigure figure = Zoned();
    figure.Adiabatic = true;
    figure.ManifoldWall.clear();
    figure.LipWall.clear();
    const auto chart = BuildTemperatureChart(figure);
    QVERIFY(chart);
    QCOMPARE(chart->series().size(), 2);
    QVERIFY(chart->title().contains("insulated"));
}

void TemperatureChartTest::nothingToDrawGivesNoChart() {
    TemperatureFigure figure;
    figure.LipWall = {{0.0, 220.0}, {325.0, 220.0}};
    QVERIFY(!BuildTemperatureChart(figure));
}

}  // namespace corvalith::test

QTEST_MAIN(corvalith::test::TemperatureChartTest)
#include "TemperatureChartTest.moc"
