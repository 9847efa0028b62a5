#include "charts/FitCharts.h"

#include <QFile>
#include <QGraphicsScene>
#include <QPen>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/ChartStyle.h"
#include "charts/FigureFile.h"
#include "charts/ReportCharts.h"

namespace corvalith {

namespace {

const QColor Colors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                         QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
                         QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b)};

struct Extent {
    double Low = HUGE_VAL;
    double High = -HUGE_VAL;
    void Add(double v) {
        Low = std::min(Low, v);
        High = std::max(High, v);
    }
};

// Whole decades around the values, with at least one decade shown.
void DecadeRange(QValueAxis* axis, const Extent& e) {
    double low = std::floor(e.Low);
    double high = std::ceil(e.High);
    if (!(high > low)) high = low + 1.0;
    axis->setRange(low, high);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(low);
    axis->setTickInterval(std::max(1.0, NiceStep(high - low, 8)));
}

}  // namespace

std::unique_ptr<QChart> BuildFitChart(const FitFigure& fit) {
    if (fit.Curves.empty()) return nullptr;
    auto chart = std::make_unique<QChart>();
    chart->setObjectName("fitCurve");
    chart->setTitle(QString("Viscosity: measured rows and the fitted %1 law")
                        .arg(QString::fromStdString(fit.Model)));
    chart->setTitleFont(FontOfPixels(15, true));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(FontOfPixels(12));
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* x = new QValueAxis;
    x->setTitleText(QString::fromUtf8("log\u2081\u2080 shear rate (1/s)"));
    auto* y = new QValueAxis;
    y->setTitleText(QString::fromUtf8("log\u2081\u2080 viscosity (Pa\u00b7s)"));
    for (auto* axis : {x, y}) {
        axis->setTitleFont(FontOfPixels(13));
        axis->setLabelsFont(FontOfPixels(12));
        axis->setLabelFormat("%g");
        chart->addAxis(axis, axis == x ? Qt::AlignBottom : Qt::AlignLeft);
    }
    Extent rates;
    Extent viscosities;
    std::size_t index = 0;
    for (const FitCurve& curve : fit.Curves) {
        const QColor color = Colors[index++ % std::size(Colors)];
        const QString at =
            curve.Temperature
                ? QString::fromUtf8(" at %1 \u00b0C").arg(*curve.Temperature, 0, 'g', 6)
                : QString();
        auto* line = new QLineSeries;
        line->setName("Fit" + at);
        QPen pen(color);
        pen.setWidthF(2.0);
        line->setPen(pen);
        auto* rows = new QScatterSeries;
        rows->setName("Rows" + at);
        rows->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        rows->setMarkerSize(8.0);
        rows->setColor(color);
        rows->setBorderColor(color.darker(140));
        const auto add = [&](QXYSeries* series,
                             const std::vector<std::pair<double, double>>& pairs) {
            for (const auto& [rate, viscosity] : pairs) {
                if (!(rate > 0.0) || !(viscosity > 0.0)) continue;
                series->append(std::log10(rate), std::log10(viscosity));
                rates.Add(std::log10(rate));
                viscosities.Add(std::log10(viscosity));
            }
        };
        add(line, curve.Fitted);
        add(rows, curve.Rows);
        for (QXYSeries* series : {static_cast<QXYSeries*>(line), static_cast<QXYSeries*>(rows)}) {
            chart->addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
        }
    }
    if (rates.Low > rates.High) return nullptr;
    DecadeRange(x, rates);
    DecadeRange(y, viscosities);
    return chart;
}

bool WriteFitFigure(const FitFigure& fit, const QString& title, const QString& path,
                    QString& problem) {
    auto chart = BuildFitChart(fit);
    if (!chart) {
        problem = "the fit holds no rows to draw";
        return false;
    }
    constexpr double TitleHeight = 32.0;
    QGraphicsScene scene(0, 0, FigureWidth, FigureHeight);
    scene.setBackgroundBrush(Qt::white);
    auto* heading = scene.addSimpleText(title, FontOfPixels(14, true));
    heading->setPos(12.0, (TitleHeight - heading->boundingRect().height()) / 2.0);
    QChart* drawn = chart.release();  // the scene owns it from here
    scene.addItem(drawn);
    drawn->setGeometry(QRectF(0.0, TitleHeight, FigureWidth, FigureHeight - TitleHeight));
    return WriteSceneFigure(scene, title, path, problem);
}

int PlotFitFile(const QString& jsonPath, const QString& figurePath) {
    QFile file(jsonPath);
    std::string problemText = "cannot be read";
    std::optional<FitFigure> fit;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        fit = ReadFitFigureJson(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            problemText);
    }
    if (!fit) {
        std::fprintf(stderr, "%s: not a viscosity fit of corvalith-cli fit-fluid (%s)\n",
                     jsonPath.toLocal8Bit().constData(), problemText.c_str());
        return 1;
    }
    QString problem;
    if (!WriteFitFigure(*fit, QString::fromStdString(fit->Title), figurePath, problem)) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 3;
    }
    return 0;
}

}  // namespace corvalith
