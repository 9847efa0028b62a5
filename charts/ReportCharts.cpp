#include "charts/ReportCharts.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>

#include "charts/ChartStyle.h"
#include "charts/FigureFile.h"

namespace corvalith {

namespace {

const QColor BeforeColor(0x1f, 0x77, 0xb4);
const QColor AfterColor(0xd6, 0x27, 0x28);

// Where the segments and nodes lie: from the die length and the division
// count when the input section states them (more digits than the table's
// positions), else from the table itself.
struct Geometry {
    std::vector<double> Middle;  // Position[i]
    std::vector<double> Node;    // (k - 1) * dx
    double DieLength = 0.0;
};

Geometry GeometryOf(const ReportContents& report, const ResultTable& table) {
    Geometry g;
    const std::size_t n = table.Rows.size();
    const auto length = report.Input("DieLength");
    const bool stated =
        length && *length > 0.0 && static_cast<std::size_t>(report.DivisionCount()) == n && n > 0;
    const double dx = stated  ? *length / static_cast<double>(n)
                      : n > 1 ? table.Rows[1].Position - table.Rows[0].Position
                              : 2.0 * table.Rows[0].Position;
    for (std::size_t i = 0; i < n; ++i) {
        g.Middle.push_back(stated ? (static_cast<double>(i) + 0.5) * dx : table.Rows[i].Position);
        g.Node.push_back(static_cast<double>(i) * dx);
    }
    g.DieLength = stated ? *length : static_cast<double>(n) * dx;
    return g;
}

struct SeriesSpec {
    QString Name;
    QColor Color;
    Qt::PenStyle Style = Qt::SolidLine;
    const std::vector<double>* X = nullptr;
    std::vector<double> Y;
};

// Axis numbers with the report's decimal separator and, as in the report,
// without digit grouping. Localized numbers need a format with a precision
// ("%.6g"); a bare "%g" draws no numbers at all.
QLocale NumberLocale(char separator) {
    QLocale locale = separator == ',' ? QLocale(QLocale::German) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

std::unique_ptr<QChart> MakeChart(const QString& objectName, const QString& title,
                                  const QString& yTitle, double dieLength,
                                  const std::vector<SeriesSpec>& specs, const QLocale& numbers) {
    auto chart = std::make_unique<QChart>();
    chart->setObjectName(objectName);
    chart->setLocale(numbers);
    chart->setLocalizeNumbers(true);
    chart->setTitle(title);
    chart->setTitleFont(FontOfPixels(15, true));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(FontOfPixels(12));
    chart->setMargins(QMargins(4, 4, 4, 4));

    auto* x = new QValueAxis;
    x->setTitleText("Position along the die (cm)");
    auto* y = new QValueAxis;
    y->setTitleText(yTitle);
    for (auto* axis : {x, y}) {
        axis->setTitleFont(FontOfPixels(13));
        axis->setLabelsFont(FontOfPixels(12));
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (const auto& spec : specs) {
        auto* series = new QLineSeries;
        series->setName(spec.Name);
        QPen pen(spec.Color);
        pen.setWidthF(2.0);
        pen.setStyle(spec.Style);
        series->setPen(pen);
        for (std::size_t i = 0; i < spec.Y.size(); ++i) {
            if (!std::isfinite(spec.Y[i])) continue;
            series->append((*spec.X)[i], spec.Y[i]);
            low = std::min(low, spec.Y[i]);
            high = std::max(high, spec.Y[i]);
        }
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // The die from inlet to end, ticked at round positions.
    const double length = dieLength > 0.0 ? dieLength : 1.0;
    x->setRange(0.0, length);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(0.0);
    x->setTickInterval(NiceStep(length, 6));
    x->setLabelFormat("%.6g");
    if (low > high) {
        low = 0.0;
        high = 1.0;
    }
    // A flat line (the lip before adjustment) still needs a visible range.
    const double pad = high > low ? (high - low) * 0.08 : std::max(std::fabs(high) * 0.05, 1e-3);
    y->setRange(low - pad, high + pad);
    y->applyNiceNumbers();
    y->setLabelFormat("%.6g");
    return chart;
}

template <typename Row>
std::vector<double> Column(const std::vector<Row>& rows, std::function<double(const Row&)> get) {
    std::vector<double> values;
    values.reserve(rows.size());
    for (const auto& row : rows) values.push_back(get(row));
    return values;
}

// Outflow of each segment as a share of the mean outflow, 100 (1 + deviation).
// The report states the total outflow only after adjustment; before it, the
// settled outflows need not add up to the flow rate entered, so a share is
// the one exact measure for both.
std::vector<double> OutflowShares(const ResultTable& table) {
    return Column<ResultRow>(table.Rows,
                             [](const ResultRow& r) { return 100.0 * (1.0 + r.FlowDeviation); });
}

}  // namespace

std::vector<std::unique_ptr<QChart>> BuildReportCharts(const ReportContents& report) {
    std::vector<std::unique_ptr<QChart>> charts;
    const ResultTable* before = report.Before ? &*report.Before : nullptr;
    const ResultTable* after =
        report.After && !report.After->Rows.empty() ? &*report.After : nullptr;
    if (before != nullptr && before->Rows.empty()) before = nullptr;
    if (before == nullptr && after == nullptr) return charts;
    const Geometry g = GeometryOf(report, after != nullptr ? *after : *before);
    const auto sameLength = [&](const ResultTable* t) {
        return t != nullptr && t->Rows.size() == g.Middle.size();
    };
    if (!sameLength(before)) before = nullptr;
    if (!sameLength(after)) after = nullptr;

    const QLocale numbers = NumberLocale(report.DecimalSeparator);
    const QString beforeName = "Before adjustment";
    const QString afterName = "After adjustment";
    {
        std::vector<SeriesSpec> specs;
        const auto lip = [](const ResultRow& r) { return r.LipOpening; };
        if (before != nullptr)
            specs.push_back({beforeName, BeforeColor, Qt::DashLine, &g.Middle,
                             Column<ResultRow>(before->Rows, lip)});
        if (after != nullptr)
            specs.push_back({afterName, AfterColor, Qt::SolidLine, &g.Middle,
                             Column<ResultRow>(after->Rows, lip)});
        charts.push_back(MakeChart("lipOpening", "Lip opening", "Lip opening (cm)", g.DieLength,
                                   specs, numbers));
    }
    {
        std::vector<SeriesSpec> specs;
        if (before != nullptr)
            specs.push_back(
                {beforeName, BeforeColor, Qt::DashLine, &g.Middle, OutflowShares(*before)});
        if (after != nullptr) {
            // The one mean outflow the report states.
            QString name = afterName;
            if (after->FlowRate) {
                const double mean = *after->FlowRate / static_cast<double>(after->Rows.size());
                name += QString(" (mean %1 cm3/s)").arg(numbers.toString(mean, 'g', 4));
            }
            specs.push_back({name, AfterColor, Qt::SolidLine, &g.Middle, OutflowShares(*after)});
        }
        charts.push_back(MakeChart("outflow", "Segment outflow", "Outflow (% of the mean)",
                                   g.DieLength, specs, numbers));
    }
    {
        const PressureTable* pb = report.PressureBefore ? &*report.PressureBefore : nullptr;
        const PressureTable* pa = report.PressureAfter ? &*report.PressureAfter : nullptr;
        if (pb != nullptr && pb->Rows.size() != g.Middle.size()) pb = nullptr;
        if (pa != nullptr && pa->Rows.size() != g.Middle.size()) pa = nullptr;
        // The manifold pressures are the same in both tables; the entries of
        // slit(2) and lip change with the adjustment.
        const PressureTable* manifold = pa != nullptr ? pa : pb;
        if (manifold != nullptr) {
            using R = PressureRow;
            std::vector<SeriesSpec> specs;
            specs.push_back({"Manifold, inlet side", QColor(0x2c, 0x2c, 0x2c), Qt::SolidLine,
                             &g.Node,
                             Column<R>(manifold->Rows, [](const R& r) { return r.InletSide; })});
            specs.push_back({"Manifold, middle", QColor(0x7f, 0x7f, 0x7f), Qt::DotLine, &g.Middle,
                             Column<R>(manifold->Rows, [](const R& r) { return r.Middle; })});
            // Before adjustment dashed and lighter, so the legend tells them apart too.
            const auto entries = [&](const PressureTable* t, const QString& when, bool isBefore) {
                if (t == nullptr) return;
                const auto tone = [&](QColor c) { return isBefore ? c.lighter(150) : c; };
                const Qt::PenStyle style = isBefore ? Qt::DashLine : Qt::SolidLine;
                specs.push_back({"Slit(2) entry, " + when, tone(QColor(0x2c, 0xa0, 0x2c)), style,
                                 &g.Middle,
                                 Column<R>(t->Rows, [](const R& r) { return r.Slit2Entry; })});
                specs.push_back({"Lip entry, " + when, tone(QColor(0x94, 0x67, 0xbd)), style,
                                 &g.Middle,
                                 Column<R>(t->Rows, [](const R& r) { return r.LipEntry; })});
            };
            entries(pb, "before", true);
            entries(pa, "after", false);
            const QString unit = PressureUnitText(manifold->Unit);
            auto chart = MakeChart("pressure", "Pressure distribution", "Pressure (" + unit + ")",
                                   g.DieLength, specs, numbers);
            // Six series: their names fit only in a column beside the plot.
            chart->legend()->setAlignment(Qt::AlignRight);
            charts.push_back(std::move(chart));
        }
    }
    if (after != nullptr) {
        std::vector<SeriesSpec> specs;
        specs.push_back({afterName, AfterColor, Qt::SolidLine, &g.Middle,
                         Column<ResultRow>(after->Rows, [](const ResultRow& r) {
                             return r.RetentionTime.value_or(std::nan(""));
                         })});
        charts.push_back(MakeChart("retentionTime", "Retention time", "Retention time (s)",
                                   g.DieLength, specs, numbers));
    }
    return charts;
}

QSize MinimumChartSize(const QChart& chart) {
    // What the chart draws around the texts: its margins and the plot frame,
    // a legend entry's marker and spacing, the axis numbers beside the plot.
    constexpr double Frame = 40.0;
    constexpr double EntryExtra = 14.0;
    constexpr double AxisNumbers = 70.0;
    constexpr double SmallestPlot = 120.0;

    const QFontMetricsF legend(chart.legend()->font());
    double widestEntry = 0.0;
    double allEntries = 0.0;
    const auto markers = chart.legend()->markers();
    for (const QLegendMarker* marker : markers) {
        const double entry =
            legend.horizontalAdvance(marker->label()) + legend.height() + EntryExtra;
        widestEntry = std::max(widestEntry, entry);
        allEntries += entry;
    }
    const auto titleLength = [](const QList<QAbstractAxis*>& axes) {
        return axes.isEmpty() ? 0.0
                              : QFontMetricsF(axes.front()->titleFont())
                                    .horizontalAdvance(axes.front()->titleText());
    };
    const double xTitle = titleLength(chart.axes(Qt::Horizontal));
    const double yTitle = titleLength(chart.axes(Qt::Vertical));
    const double title = QFontMetricsF(chart.titleFont()).horizontalAdvance(chart.title());
    const double line = legend.height();

    const double plotWidth = std::max(xTitle, SmallestPlot);
    const double plotHeight = std::max(yTitle, SmallestPlot);
    double width = AxisNumbers + plotWidth + Frame;
    // Title above the plot, axis numbers and title below it.
    double height = plotHeight + 2.0 * Frame + 5.0 * line;
    if (chart.legend()->alignment() == Qt::AlignRight) {
        width += widestEntry;
        height = std::max(height, static_cast<double>(markers.size()) * (line + 8.0) + Frame);
    } else {
        width = std::max(width, allEntries + Frame);
        height += line + 12.0;
    }
    width = std::max(width, title + Frame);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

bool WriteReportFigure(const ReportContents& report, const QString& title, const QString& path,
                       QString& problem) {
    return WriteReportFigure(report, nullptr, title, path, problem);
}

bool WriteReportFigure(const ReportContents& report, std::unique_ptr<QChart> extra,
                       const QString& title, const QString& path, QString& problem) {
    auto charts = BuildReportCharts(report);
    if (charts.empty()) {
        problem = "the report holds no result table to draw";
        return false;
    }
    constexpr double TitleHeight = 32.0;
    const double cellWidth = FigureWidth / 2.0;
    const double cellHeight = (FigureHeight - TitleHeight) / 2.0;
    std::vector<QRectF> cells;
    for (std::size_t k = 0; k < charts.size(); ++k)
        cells.emplace_back(static_cast<double>(k % 2) * cellWidth,
                           TitleHeight + static_cast<double>(k / 2) * cellHeight, cellWidth,
                           cellHeight);
    if (extra) {
        // The extra chart joins the top row, each a third of the page wide; the
        // row below (the pressures with their legend beside them) keeps its width.
        const std::size_t top = std::min<std::size_t>(charts.size(), 2);
        charts.insert(charts.begin() + static_cast<std::ptrdiff_t>(top), std::move(extra));
        cells.clear();
        const double third = FigureWidth / 3.0;
        for (std::size_t k = 0; k <= top; ++k)
            cells.emplace_back(static_cast<double>(k) * third, TitleHeight, third, cellHeight);
        const std::size_t below = charts.size() - top - 1;
        for (std::size_t k = 0; k < below; ++k) {
            const double width = FigureWidth / static_cast<double>(below);
            cells.emplace_back(static_cast<double>(k) * width, TitleHeight + cellHeight, width,
                               cellHeight);
        }
    }
    QGraphicsScene scene(0, 0, FigureWidth, FigureHeight);
    scene.setBackgroundBrush(Qt::white);
    auto* heading = scene.addSimpleText(title, FontOfPixels(14, true));
    heading->setPos(12.0, (TitleHeight - heading->boundingRect().height()) / 2.0);
    for (std::size_t k = 0; k < charts.size(); ++k) {
        QChart* chart = charts[k].release();  // the scene owns it from here
        scene.addItem(chart);
        chart->setGeometry(cells[k]);
    }
    // The charts lay themselves out on posted events.
    QApplication::processEvents();
    QApplication::processEvents();

    return WriteSceneFigure(scene, title, path, problem);
}

}  // namespace corvalith
