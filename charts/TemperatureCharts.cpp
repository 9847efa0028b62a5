#include "charts/TemperatureCharts.h"

#include <QFile>
#include <QFileInfo>
#include <QPen>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/ChartStyle.h"
#include "charts/ReportCharts.h"
#include "report/ReportReader.h"

namespace corvalith {

std::unique_ptr<QChart> BuildTemperatureChart(const TemperatureFigure& figure) {
    if (figure.Melt.empty() && figure.Exit.empty()) return nullptr;
    auto chart = std::make_unique<QChart>();
    chart->setObjectName("temperature");
    chart->setTitle(figure.Adiabatic ? QString("Temperatures (insulated walls)")
                                     : QString("Temperatures along the die"));
    chart->setTitleFont(FontOfPixels(15, true));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(FontOfPixels(12));
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* x = new QValueAxis;
    x->setTitleText("Position along the die (cm)");
    auto* y = new QValueAxis;
    y->setTitleText(QString::fromUtf8("Temperature (\u00b0C)"));
    for (auto* axis : {x, y}) {
        axis->setTitleFont(FontOfPixels(13));
        axis->setLabelsFont(FontOfPixels(12));
        axis->setLabelFormat("%g");
        chart->addAxis(axis, axis == x ? Qt::AlignBottom : Qt::AlignLeft);
    }
    double left = HUGE_VAL, right = -HUGE_VAL, low = HUGE_VAL, high = -HUGE_VAL;
    const auto add = [&](QXYSeries* series, const std::vector<std::pair<double, double>>& points,
                         const QString& name) {
        if (points.empty()) {
            delete series;
            return;
        }
        series->setName(name);
        for (const auto& [mm, celsius] : points) {
            const double cm = mm / 10.0;
            series->append(cm, celsius);
            left = std::min(left, cm);
            right = std::max(right, cm);
            low = std::min(low, celsius);
            high = std::max(high, celsius);
        }
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    };
    const auto line = [](const QColor& color, Qt::PenStyle style, double width) {
        auto* series = new QLineSeries;
        QPen pen(color);
        pen.setWidthF(width);
        pen.setStyle(style);
        series->setPen(pen);
        return series;
    };
    // The manifold body's wall wide beneath the lip body's dashed one, so both
    // show where the zones are the same.
    add(line(QColor(0xa0, 0xa0, 0xa0), Qt::SolidLine, 5.0), figure.ManifoldWall, "Manifold wall");
    add(line(QColor(0x2c, 0xa0, 0x2c), Qt::DashLine, 2.0), figure.LipWall, "Lip wall");
    add(line(QColor(0x1f, 0x77, 0xb4), Qt::SolidLine, 2.0), figure.Melt, "Melt (manifold)");
    auto* exit = new QScatterSeries;
    exit->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    exit->setMarkerSize(7.0);
    exit->setColor(QColor(0xd6, 0x27, 0x28));
    exit->setBorderColor(QColor(0xd6, 0x27, 0x28).darker(140));
    add(exit, figure.Exit, "Exit");
    if (!(right > left)) right = left + 1.0;
    const double across = NiceStep(right - left, 4);
    // A kelvin at least, with a margin, so that one temperature still shows.
    const double span = std::max(high - low, 1.0);
    const double step = NiceStep(span, 6);
    const double bottom = std::floor((low - 0.05 * span) / step) * step;
    const double top = std::ceil((high + 0.05 * span) / step) * step;
    x->setRange(left, right);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(0.0);
    x->setTickInterval(across);
    y->setRange(bottom, top);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(bottom);
    y->setTickInterval(step);
    return chart;
}

int PlotReportWithTemperatures(const QString& jsonPath, const QString& reportPath,
                               const QString& figurePath) {
    QFile file(jsonPath);
    std::string problemText = "cannot be read";
    std::optional<TemperatureFigure> figure;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        figure = ReadTemperatureFigureJson(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            problemText);
    }
    if (!figure) {
        std::fprintf(stderr, "%s: not the die temperatures of corvalith-cli --plot (%s)\n",
                     jsonPath.toLocal8Bit().constData(), problemText.c_str());
        return 1;
    }
    const auto reading = ReadReportFile(reportPath.toStdString());
    if (!reading.Contents) {
        std::fprintf(stderr, "%s: not a report (%s)\n", reportPath.toLocal8Bit().constData(),
                     reading.Problem.c_str());
        return 1;
    }
    const QString title = QFileInfo(reportPath).fileName() + "  -  " +
                          QString::number(reading.Contents->DivisionCount()) +
                          " divisions, pressures in " +
                          PressureUnitText(reading.Contents->Pressure()) + ", die temperatures";
    QString problem;
    if (!WriteReportFigure(*reading.Contents, BuildTemperatureChart(*figure), title, figurePath,
                           problem)) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 3;
    }
    return 0;
}

}  // namespace corvalith
