#include "charts/DesignCharts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <cstdio>

#include "charts/ChartStyle.h"
#include "charts/FigureFile.h"
#include "charts/ReportCharts.h"
#include "design/DesignJson.h"

namespace corvalith {

namespace {

const QColor DesignColor(0x1f, 0x77, 0xb4);
const QColor TaperColor(0x7f, 0x7f, 0x7f);
const QColor RobustColor(0xd6, 0x27, 0x28);

struct Line {
    QString Name;
    QColor Color;
    Qt::PenStyle Style;
    std::vector<double> X, Y;
};

std::unique_ptr<QChart> MakeChart(const QString& objectName, const QString& title,
                                  const QString& xTitle, const QString& yTitle,
                                  const std::vector<Line>& lines, double xLow, double xHigh,
                                  bool fromZero) {
    auto chart = std::make_unique<QChart>();
    chart->setObjectName(objectName);
    chart->setTitle(title);
    chart->setTitleFont(FontOfPixels(14, true));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(FontOfPixels(11));
    chart->legend()->setVisible(lines.size() > 1);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto* x = new QValueAxis;
    x->setTitleText(xTitle);
    auto* y = new QValueAxis;
    y->setTitleText(yTitle);
    for (auto* axis : {x, y}) {
        axis->setTitleFont(FontOfPixels(12));
        axis->setLabelsFont(FontOfPixels(11));
        axis->setLabelFormat("%g");
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    double low = fromZero ? 0.0 : HUGE_VAL, high = -HUGE_VAL;
    for (const Line& l : lines) {
        auto* series = new QLineSeries;
        series->setName(l.Name);
        QPen pen(l.Color);
        pen.setWidthF(2.0);
        pen.setStyle(l.Style);
        series->setPen(pen);
        for (std::size_t i = 0; i < l.Y.size(); ++i) {
            if (!std::isfinite(l.Y[i])) continue;
            series->append(l.X[i], l.Y[i]);
            low = std::min(low, l.Y[i]);
            high = std::max(high, l.Y[i]);
        }
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    x->setRange(xLow, xHigh);
    // Round ticks from the axis start, about six of them.
    const double raw = (xHigh - xLow) / 6.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10.0 * power;
    for (const double factor : {5.0, 2.0, 1.0})
        if (factor * power >= raw) step = factor * power;
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(xLow);
    x->setTickInterval(step);
    if (!(high > low)) high = low + 1.0;
    y->setRange(low, high + (high - low) * 0.05);
    y->applyNiceNumbers();
    return chart;
}

std::vector<double> Linear(const std::vector<double>& position, double inlet, double end,
                           double length) {
    std::vector<double> values;
    for (const double x : position) values.push_back(inlet + (end - inlet) * x / length);
    return values;
}

}  // namespace

DesignFigureData DesignFigureFromDesign(const DieDesign& design,
                                        const std::vector<RobustnessRow>& robustness) {
    DesignFigureData data;
    const ProblemData& pd = design.Inputs;
    data.Die.DieLength = pd.DieLength;
    data.Die.LipLength = pd.LipLength;
    for (std::size_t i = 0; i < design.Segments.size(); ++i) {
        const DesignedSegment& s = design.Segments[i];
        data.Die.Position.push_back(s.Position);
        data.Die.ManifoldRadius.push_back(s.ManifoldRadius);
        data.Die.Slit1Length.push_back(s.Slit1Length);
        data.Die.Slit2Length.push_back(pd.Slit2Length[i + 1]);
    }
    data.Manifold = design.Options.Manifold == ManifoldRule::Taper ? "taper" : "constant-shear";
    data.Path = design.Options.Path == ManifoldPath::Straight ? "straight" : "inclined";
    data.FlowIndex = pd.FlowIndex;
    data.InletPressureMpa = design.InletPressure * 9.80665e-5;
    const StraightTapers tapers = NearestStraightTapers(design);
    data.TaperSlit1 =
        Linear(data.Die.Position, tapers.Slit1Inlet, tapers.Slit1End, data.Die.DieLength);
    for (const RobustnessRow& r : robustness) {
        data.RobustnessFlowIndex.push_back(r.FlowIndex);
        data.RobustnessDeviation.push_back(r.Settled ? 100.0 * r.LargestDeviation : std::nan(""));
    }
    return data;
}

std::optional<DesignFigureData> DesignFigureFromJson(const QByteArray& json, QString& problem) {
    std::string why;
    const auto read = ReadDesignJson(
        std::string_view(json.constData(), static_cast<std::size_t>(json.size())), why);
    if (!read) {
        problem = "not a design: " + QString::fromStdString(why);
        return std::nullopt;
    }
    const DesignDrawing& d = *read;
    DesignFigureData data;
    data.Die.DieLength = d.DieLength;
    data.Die.LipLength = d.LipLength;
    data.Die.Position = d.Position;
    data.Die.ManifoldRadius = d.ManifoldRadius;
    data.Die.Slit1Length = d.Slit1Length;
    data.Die.Slit2Length = Linear(d.Position, d.Slit2LengthInlet, d.Slit2LengthEnd, d.DieLength);
    data.Manifold = QString::fromStdString(d.Manifold);
    data.Path = QString::fromStdString(d.Path);
    data.FlowIndex = d.FlowIndex;
    data.InletPressureMpa = d.InletPressureMpa;
    data.TaperSlit1 = Linear(d.Position, d.TaperSlit1Inlet, d.TaperSlit1End, d.DieLength);
    data.RobustnessFlowIndex = d.RobustnessFlowIndex;
    for (const double v : d.RobustnessDeviation) data.RobustnessDeviation.push_back(100.0 * v);
    return data;
}

std::vector<std::unique_ptr<QChart>> BuildDesignCharts(const DesignFigureData& data) {
    std::vector<std::unique_ptr<QChart>> charts;
    const QString along = "Position along the die (cm)";
    const double length = data.Die.DieLength;
    charts.push_back(MakeChart(
        "slit1Length", "Slit(1) length", along, "Slit(1) length (cm)",
        {{"Designed", DesignColor, Qt::SolidLine, data.Die.Position, data.Die.Slit1Length},
         {"Nearest straight taper", TaperColor, Qt::DashLine, data.Die.Position, data.TaperSlit1}},
        0.0, length, true));
    charts.push_back(MakeChart(
        "manifoldRadius", "Manifold radius", along, "Manifold radius (cm)",
        {{"Designed", DesignColor, Qt::SolidLine, data.Die.Position, data.Die.ManifoldRadius}}, 0.0,
        length, true));
    auto robust = MakeChart("robustness", "Robustness: another melt through this die",
                            "Flow index n", "Deviation (%)",
                            {{"Largest deviation", RobustColor, Qt::SolidLine,
                              data.RobustnessFlowIndex, data.RobustnessDeviation}},
                            0.2, 1.0, true);
    // The melt the die was designed for.
    auto* designed = new QScatterSeries;
    designed->setName(QString("Designed for n = %1").arg(data.FlowIndex));
    designed->setMarkerSize(9.0);
    designed->setColor(DesignColor);
    designed->append(data.FlowIndex, 0.0);
    robust->addSeries(designed);
    for (QAbstractAxis* axis : robust->axes()) designed->attachAxis(axis);
    robust->legend()->setVisible(true);
    charts.push_back(std::move(robust));
    return charts;
}

bool WriteDesignFigure(const DesignFigureData& data, const QString& title, const QString& path,
                       QString& problem) {
    constexpr double TitleHeight = 32.0;
    constexpr double ViewWidth = 600.0;
    QGraphicsScene scene(0, 0, FigureWidth, FigureHeight);
    scene.setBackgroundBrush(Qt::white);
    auto* heading = scene.addSimpleText(title, FontOfPixels(14, true));
    heading->setPos(12.0, (TitleHeight - heading->boundingRect().height()) / 2.0);
    auto* caption = scene.addSimpleText("The half die seen from above", FontOfPixels(14, true));
    caption->setPos(16.0, TitleHeight + 4.0);
    scene.addItem(new DieTopViewItem(
        data.Die, QRectF(0.0, TitleHeight + 24.0, ViewWidth, FigureHeight - TitleHeight - 24.0)));
    auto charts = BuildDesignCharts(data);
    const double cellHeight = (FigureHeight - TitleHeight) / static_cast<double>(charts.size());
    for (std::size_t k = 0; k < charts.size(); ++k) {
        QChart* chart = charts[k].release();  // the scene owns it from here
        scene.addItem(chart);
        chart->setGeometry(QRectF(ViewWidth, TitleHeight + static_cast<double>(k) * cellHeight,
                                  FigureWidth - ViewWidth, cellHeight));
    }
    QApplication::processEvents();
    QApplication::processEvents();
    return WriteSceneFigure(scene, title, path, problem);
}

int PlotDesignFile(const QString& jsonPath, const QString& figurePath) {
    QFile file(jsonPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read\n", jsonPath.toLocal8Bit().constData());
        return 1;
    }
    QString problem;
    const auto data = DesignFigureFromJson(file.readAll(), problem);
    if (!data) {
        std::fprintf(stderr, "%s: %s\n", jsonPath.toLocal8Bit().constData(),
                     problem.toLocal8Bit().constData());
        return 1;
    }
    const QString title = QString(
                              "Die design: manifold %1, path %2, %3 segments, n = %4, inlet "
                              "pressure %5 MPa")
                              .arg(data->Manifold, data->Path)
                              .arg(data->Die.Position.size())
                              .arg(data->FlowIndex)
                              .arg(data->InletPressureMpa, 0, 'f', 3);
    if (!WriteDesignFigure(*data, title, figurePath, problem)) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 3;
    }
    return 0;
}

}  // namespace corvalith
