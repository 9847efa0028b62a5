#include "workbench/AnalysePanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "charts/LiveChart.h"
#include "run/Plausibility.h"
#include "workbench/DieOutlineView.h"

namespace corvalith {

namespace {

const QColor Blue(0x1f, 0x77, 0xb4);
const QColor Red(0xd6, 0x27, 0x28);
const QColor Green(0x2c, 0xa0, 0x2c);
const QColor Orange(0xff, 0x7f, 0x0e);
const QString Position = AnalysePanel::tr("Position along the die (cm)");

std::vector<double> Segments(const SegmentArray& values, int count, double scale = 1.0) {
    std::vector<double> y;
    y.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) y.push_back(values[static_cast<std::size_t>(i)] * scale);
    return y;
}

template <typename Array>
std::vector<double> Pressures(const Array& values, int count) {
    std::vector<double> y;
    y.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) y.push_back(PressureMPa(values[static_cast<std::size_t>(i)]));
    return y;
}

}  // namespace

void ApplyChartTheme(LiveChartView& chart) {
    const bool dark = chart.palette().color(QPalette::Window).lightness() < 128;
    const QColor text = chart.palette().color(QPalette::WindowText);
    chart.chart()->setBackgroundBrush(chart.palette().color(QPalette::Base));
    chart.chart()->setTitleBrush(text);
    chart.chart()->legend()->setLabelColor(text);
    for (QValueAxis* axis : {chart.XAxis(), chart.YAxis()}) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
        axis->setGridLineColor(dark ? QColor(0x55, 0x55, 0x55) : QColor(0xdd, 0xdd, 0xdd));
        axis->setLinePenColor(text);
    }
}

AnalysePanel::AnalysePanel(QWidget* parent)
    : QWidget(parent),
      deviation_(new LiveChartView("deviation", tr("Outflow deviation before adjustment"), Position,
                                   tr("Deviation from the mean (%)"))),
      lip_(new LiveChartView("lipOpening", tr("Lip opening"), Position, tr("Lip opening (cm)"))),
      pressure_(new LiveChartView("pressure", tr("Pressures after adjustment"), Position,
                                  tr("Pressure (MPa)"))),
      retention_(new LiveChartView("retentionTime", tr("Retention time after adjustment"), Position,
                                   tr("Retention time (s)"))),
      viscosity_(new LiveChartView("viscosity", tr("Melt viscosity"),
                                   tr("log\u2081\u2080 shear rate (1/s)"),
                                   tr("log\u2081\u2080 viscosity (Pa\u00b7s)"))),
      topView_(new DieOutlineView),
      summary_(new QLabel),
      staleNote_(new QLabel),
      grid_(new QGridLayout) {
    deviation_->AddSeries(tr("Window's rule (0.001)"), Blue);
    deviation_->AddSeries(tr("Converged network"), Red, Qt::DashLine);
    lip_->AddSeries(tr("Before adjustment"), Blue, Qt::DashLine);
    lip_->AddSeries(tr("After adjustment"), Red);
    pressure_->AddSeries(tr("Segment middle"), Orange);
    pressure_->AddSeries(tr("Slit(2) entry"), Green);
    pressure_->AddSeries(tr("Lip entry"), Red);
    // Last, so drawn on top, and dashed: the manifold's pressure lies close
    // to the segment middle's and would hide under it.
    pressure_->AddSeries(tr("Manifold"), Blue, Qt::DashLine);
    retention_->AddSeries(tr("Retention time"), Blue);
    viscosity_->AddSeries(tr("Viscosity"), Blue);
    viscosity_->AddSeries(tr("Die's wall shear rates"), Red);
    viscosity_->Series(1)->setPen(QPen(Red, 4.0));
    charts_ = {deviation_, lip_, pressure_, retention_, viscosity_};

    summary_->setObjectName("summary");
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    staleNote_->setObjectName("staleNote");
    staleNote_->setWordWrap(true);
    staleNote_->setStyleSheet(
        QStringLiteral("background: #fff3cd; color: #664d03; padding: 4px; border-radius: 3px;"));
    staleNote_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(staleNote_);
    grid_->addWidget(deviation_, 0, 0);
    grid_->addWidget(lip_, 0, 1);
    grid_->addWidget(pressure_, 1, 0);
    grid_->addWidget(retention_, 1, 1);
    grid_->addWidget(topView_, 0, 2);
    grid_->addWidget(viscosity_, 1, 2);
    for (int column = 0; column < 3; ++column) grid_->setColumnStretch(column, 1);
    layout->addLayout(grid_, 1);
    for (LiveChartView* chart : charts_) ApplyChartTheme(*chart);
}

void AnalysePanel::Show(const Evaluation& evaluation) {
    const ProblemData& before = evaluation.Before;
    const ProblemData& after = evaluation.After;
    const int n = after.DivisionCount;
    const auto x = Segments(after.Position, n);
    const double length = after.DieLength;

    deviation_->SetPoints(0, x, Segments(before.FlowDeviation, n, 100.0));
    deviation_->SetPoints(1, x, Segments(evaluation.Converged.FlowDeviation, n, 100.0));
    // Another melt is solved by the converged network alone: one line, named so.
    const bool melt = !std::holds_alternative<PowerLawFluid>(evaluation.Law);
    deviation_->Series(0)->setName(melt ? tr("Converged network (melt network, 1e-10)")
                                        : tr("Window's rule (0.001)"));
    deviation_->SetSeriesVisible(1, !melt);
    // Flat to round-off stays flat on screen: no axis narrower than 0.1 %.
    deviation_->FitAxes(0.0, length, 0.1);
    lip_->SetPoints(0, x, Segments(before.LipOpening, n));
    lip_->SetPoints(1, x, Segments(after.LipOpening, n));
    lip_->FitAxes(0.0, length, 1e-3);
    std::vector<double> inletSide;
    for (int i = 0; i < n; ++i) inletSide.push_back(static_cast<double>(i) * after.SegmentWidth);
    pressure_->SetPoints(0, x, Pressures(after.MiddlePressure, n));
    pressure_->SetPoints(1, x, Pressures(after.Slit2EntryPressure, n));
    pressure_->SetPoints(2, x, Pressures(after.LipEntryPressure, n));
    pressure_->SetPoints(3, inletSide, Pressures(after.InletSidePressure, n));
    pressure_->FitAxes(0.0, length, 1e-3);
    retention_->SetPoints(0, x, Segments(after.RetentionTime, n));
    retention_->FitAxes(0.0, length, 1e-3);
    topView_->SetDies(OutlineOf(after), std::nullopt);
    ShowViscosity(evaluation);

    double largest = 0.0;
    double largestConverged = 0.0;
    for (int i = 1; i <= n; ++i) {
        largest = std::max(largest, std::abs(before.FlowDeviation[static_cast<std::size_t>(i)]));
        largestConverged =
            std::max(largestConverged,
                     std::abs(evaluation.Converged.FlowDeviation[static_cast<std::size_t>(i)]));
    }
    summary_->setText(
        tr("Uniformity before adjustment %1 (largest deviation %2 %, converged %3 %)   "
           "Inlet pressure %4 MPa   Adjustment passes %5")
            .arg(1.0 - before.DeviationRms, 0, 'f', 4)
            .arg(100.0 * largest, 0, 'f', 2)
            .arg(100.0 * largestConverged, 0, 'f', 2)
            .arg(PressureMPa(after.InletPressure), 0, 'f', 3)
            .arg(evaluation.AdjustmentPasses) +
        // The span in the command line's figures.
        (evaluation.WallShearRates
             ? tr("   Wall shear rates %1\u2013%2 1/s")
                   .arg(QString::fromStdString(RateText(evaluation.WallShearRates->Low)),
                        QString::fromStdString(RateText(evaluation.WallShearRates->High)))
             : QString()));
}

void AnalysePanel::ShowViscosity(const Evaluation& evaluation) {
    // The usual die rates, widened to take in the die's own.
    double low = -2.0;
    double high = 4.0;
    const auto& span = evaluation.WallShearRates;
    const bool marked = span && span->Low > 0.0;
    if (marked) {
        low = std::min(low, std::floor(std::log10(span->Low)));
        high = std::max(high, std::ceil(std::log10(span->High)));
    }
    const auto draw = [&](int series, double from, double to, int points) {
        std::vector<double> x;
        std::vector<double> y;
        for (int k = 0; k < points; ++k) {
            const double logRate = from + (to - from) * k / (points - 1);
            x.push_back(logRate);
            y.push_back(std::log10(corvalith::Viscosity(evaluation.Law, std::pow(10.0, logRate))));
        }
        viscosity_->SetPoints(series, x, y);
    };
    draw(0, low, high, 121);
    if (marked) {
        draw(1, std::log10(span->Low), std::log10(span->High), 41);
    } else {
        viscosity_->SetPoints(1, {}, {});
    }
    viscosity_->SetSeriesVisible(1, marked);
    viscosity_->FitAxes(low, high, 0.5);
}

void AnalysePanel::SetStale(bool stale, const QString& reason) {
    stale_ = stale;
    staleReason_ = stale ? reason : QString();
    staleNote_->setText(tr("Stale: the charts show the last usable input. %1").arg(reason));
    staleNote_->setVisible(stale);
    for (LiveChartView* chart : charts_) chart->SetStale(stale);
}

}  // namespace corvalith
