#include "charts/BoltCharts.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QPen>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "charts/ChartStyle.h"
#include "charts/FigureFile.h"
#include "charts/ReportCharts.h"

namespace corvalith {

namespace {

const QColor TargetColor(0xd6, 0x27, 0x28);
const QColor CurrentColor(0x1f, 0x77, 0xb4);
const QColor BoltColor(0x7f, 0x7f, 0x7f);
const QColor OutColor(0x2c, 0xa0, 0x2c);
const QColor InColor(0x94, 0x67, 0xbd);

struct Bolt {
    double X = 0.0;
    double Current = 0.0;
    double Target = 0.0;
    double Turns = 0.0;
    QString Direction;
};

std::vector<Bolt> BoltsOf(const QJsonObject& schedule) {
    std::vector<Bolt> bolts;
    for (const auto& value : schedule["bolts"].toArray()) {
        const QJsonObject b = value.toObject();
        bolts.push_back({b["x_mm"].toDouble(), b["current_mm"].toDouble(),
                         b["target_mm"].toDouble(), b["turns"].toDouble(),
                         b["direction"].toString()});
    }
    return bolts;
}

std::vector<double> Numbers(const QJsonValue& value) {
    std::vector<double> numbers;
    for (const auto& v : value.toArray()) numbers.push_back(v.toDouble());
    return numbers;
}

struct Axes {
    QValueAxis* X = nullptr;
    QValueAxis* Y = nullptr;
};

std::unique_ptr<QChart> NewChart(const QString& objectName, const QString& title,
                                 const QString& yTitle, double dieLength, Axes& axes) {
    auto chart = std::make_unique<QChart>();
    chart->setObjectName(objectName);
    chart->setTitle(title);
    chart->setTitleFont(FontOfPixels(15, true));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(FontOfPixels(12));
    chart->setMargins(QMargins(4, 4, 4, 4));
    axes.X = new QValueAxis;
    axes.X->setTitleText("Position along the die (mm)");
    axes.Y = new QValueAxis;
    axes.Y->setTitleText(yTitle);
    for (auto* axis : {axes.X, axes.Y}) {
        axis->setTitleFont(FontOfPixels(13));
        axis->setLabelsFont(FontOfPixels(12));
        axis->setLabelFormat("%g");
    }
    chart->addAxis(axes.X, Qt::AlignBottom);
    chart->addAxis(axes.Y, Qt::AlignLeft);
    const double length = dieLength > 0.0 ? dieLength : 1.0;
    axes.X->setRange(0.0, length);
    axes.X->setTickType(QValueAxis::TicksDynamic);
    axes.X->setTickAnchor(0.0);
    axes.X->setTickInterval(NiceStep(length, 8));
    return chart;
}

template <typename Series>
Series* Attach(QChart& chart, Series* series, const Axes& axes) {
    chart.addSeries(series);
    series->attachAxis(axes.X);
    series->attachAxis(axes.Y);
    return series;
}

void HideFromLegend(QChart& chart, QAbstractSeries* series) {
    for (auto* marker : chart.legend()->markers(series)) marker->setVisible(false);
}

void SetRange(QValueAxis* axis, double low, double high, bool withZero) {
    if (withZero) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    if (!(low <= high)) {
        low = 0.0;
        high = 1.0;
    }
    const double pad = high > low ? (high - low) * 0.08 : std::max(std::fabs(high) * 0.05, 1e-3);
    axis->setRange(low - pad, high + pad);
    axis->applyNiceNumbers();
}

std::unique_ptr<QChart> ProfileChart(const QJsonObject& schedule, const std::vector<Bolt>& bolts,
                                     double dieLength) {
    Axes axes;
    auto chart = NewChart("boltProfile", "Lip opening: target and current at the bolts",
                          "Lip opening (mm)", dieLength, axes);
    const auto middles = Numbers(schedule["segments"].toObject()["middle_mm"]);
    const auto adjusted = Numbers(schedule["segments"].toObject()["adjusted_opening_mm"]);
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    const auto extend = [&](double y) {
        low = std::min(low, y);
        high = std::max(high, y);
    };

    auto* profile = new QLineSeries;
    profile->setName("Adjusted opening at the segment middles");
    QPen pen(TargetColor);
    pen.setWidthF(2.0);
    profile->setPen(pen);
    profile->setPointsVisible(true);
    for (std::size_t i = 0; i < std::min(middles.size(), adjusted.size()); ++i) {
        profile->append(middles[i], adjusted[i]);
        extend(adjusted[i]);
    }
    Attach(*chart, profile, axes);

    auto* current = new QLineSeries;
    current->setName("Current at the bolts");
    QPen dashed(CurrentColor);
    dashed.setWidthF(2.0);
    dashed.setStyle(Qt::DashLine);
    current->setPen(dashed);
    auto* target = new QScatterSeries;
    target->setName("Target at the bolts");
    target->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    target->setMarkerSize(9.0);
    target->setColor(TargetColor.darker(130));
    target->setBorderColor(Qt::white);
    for (const Bolt& b : bolts) {
        current->append(b.X, b.Current);
        target->append(b.X, b.Target);
        extend(b.Current);
        extend(b.Target);
    }
    Attach(*chart, current, axes);
    Attach(*chart, target, axes);
    SetRange(axes.Y, low, high, false);

    // Each bolt as a thin line across the chart.
    bool first = true;
    for (const Bolt& b : bolts) {
        auto* line = new QLineSeries;
        line->setName("Bolts");
        QPen thin(BoltColor);
        thin.setWidthF(0.8);
        thin.setStyle(Qt::DotLine);
        line->setPen(thin);
        line->append(b.X, axes.Y->min());
        line->append(b.X, axes.Y->max());
        Attach(*chart, line, axes);
        if (!first) HideFromLegend(*chart, line);
        first = false;
    }
    return chart;
}

// With --measured: the thickness profile on the die, as measured, as the
// turns are predicted to leave it, and as wanted.
std::unique_ptr<QChart> ThicknessChart(const QJsonObject& schedule, double dieLength) {
    Axes axes;
    auto chart =
        NewChart("boltThickness", "Thickness: measured, predicted after the turns, and target",
                 "Deviation from the mean thickness (%)", dieLength, axes);
    const QJsonObject measured = schedule["measured"].toObject();
    const auto middles = Numbers(schedule["segments"].toObject()["middle_mm"]);
    double low = 0.0;
    double high = 0.0;
    const struct {
        const char* Key;
        const char* Name;
        QColor Color;
        Qt::PenStyle Style;
    } lines[] = {{"measured_percent", "Measured", CurrentColor, Qt::SolidLine},
                 {"predicted_percent", "Predicted after the turns", OutColor, Qt::SolidLine},
                 {"target_percent", "Target", TargetColor, Qt::DashLine}};
    for (const auto& l : lines) {
        const auto values = Numbers(measured[l.Key]);
        auto* series = new QLineSeries;
        series->setName(l.Name);
        QPen pen(l.Color);
        pen.setWidthF(2.0);
        pen.setStyle(l.Style);
        series->setPen(pen);
        series->setPointsVisible(l.Style == Qt::SolidLine);
        for (std::size_t i = 0; i < std::min(middles.size(), values.size()); ++i) {
            series->append(middles[i], values[i]);
            low = std::min(low, values[i]);
            high = std::max(high, values[i]);
        }
        Attach(*chart, series, axes);
    }
    SetRange(axes.Y, low, high, true);
    return chart;
}

std::unique_ptr<QChart> TurnsChart(const std::vector<Bolt>& bolts, double pitch, double dieLength) {
    Axes axes;
    auto chart = NewChart("boltTurns", "Turns per bolt (+ out, opens; - in, closes)", "Turns",
                          dieLength, axes);
    const double half = 0.3 * (pitch > 0.0 ? pitch : dieLength / 20.0);
    double low = 0.0;
    double high = 0.0;
    struct Group {
        const char* Direction;
        QString Name;
        QColor Color;
    };
    const Group groups[] = {{"out", "Out (opens)", OutColor},
                            {"in", "In (closes)", InColor},
                            {"leave", "Leave (below --min-turn)", BoltColor}};
    for (const Group& g : groups) {
        auto* upper = new QLineSeries(chart.get());
        auto* lower = new QLineSeries(chart.get());
        for (const Bolt& b : bolts) {
            if (b.Direction != g.Direction) continue;
            for (const double x : {b.X - half, b.X + half}) lower->append(x, 0.0);
            upper->append(b.X - half, 0.0);
            upper->append(b.X - half, b.Turns);
            upper->append(b.X + half, b.Turns);
            upper->append(b.X + half, 0.0);
            low = std::min(low, b.Turns);
            high = std::max(high, b.Turns);
        }
        if (upper->count() == 0) {
            delete upper;
            delete lower;
            continue;
        }
        auto* bars = new QAreaSeries(upper, lower);
        bars->setName(g.Name);
        bars->setColor(g.Color);
        bars->setBorderColor(g.Color.darker(140));
        Attach(*chart, bars, axes);
    }
    SetRange(axes.Y, low, high, true);
    return chart;
}

}  // namespace

std::vector<std::unique_ptr<QChart>> BuildBoltCharts(const QJsonObject& schedule) {
    std::vector<std::unique_ptr<QChart>> charts;
    const std::vector<Bolt> bolts = BoltsOf(schedule);
    if (bolts.empty()) return charts;
    const double dieLength = schedule["die_length_mm"].toDouble();
    charts.push_back(schedule.contains("measured") ? ThicknessChart(schedule, dieLength)
                                                   : ProfileChart(schedule, bolts, dieLength));
    charts.push_back(
        TurnsChart(bolts, schedule["input"].toObject()["pitch_mm"].toDouble(), dieLength));
    return charts;
}

bool WriteBoltFigure(const QJsonObject& schedule, const QString& title, const QString& path,
                     QString& problem) {
    auto charts = BuildBoltCharts(schedule);
    if (charts.empty()) {
        problem = "the schedule holds no bolts to draw";
        return false;
    }
    constexpr double TitleHeight = 32.0;
    QGraphicsScene scene(0, 0, FigureWidth, FigureHeight);
    scene.setBackgroundBrush(Qt::white);
    auto* heading = scene.addSimpleText(title, FontOfPixels(14, true));
    heading->setPos(12.0, (TitleHeight - heading->boundingRect().height()) / 2.0);
    // The profile above, the turns below on the same positions.
    const double height = FigureHeight - TitleHeight;
    const double profileHeight = height * 0.6;
    QChart* profile = charts[0].release();  // the scene owns them from here
    QChart* turns = charts[1].release();
    scene.addItem(profile);
    scene.addItem(turns);
    profile->setGeometry(QRectF(0.0, TitleHeight, FigureWidth, profileHeight));
    turns->setGeometry(
        QRectF(0.0, TitleHeight + profileHeight, FigureWidth, height - profileHeight));
    // One x scale for both: the bars stand under their bolts.
    QApplication::processEvents();
    QApplication::processEvents();
    const QRectF a = profile->plotArea();
    const QRectF b = turns->plotArea();
    const double left = std::max(a.left(), b.left());
    const double right = std::min(a.right(), b.right());
    profile->setPlotArea(QRectF(left, a.top(), right - left, a.height()));
    turns->setPlotArea(QRectF(left, b.top(), right - left, b.height()));
    return WriteSceneFigure(scene, title, path, problem);
}

}  // namespace corvalith
