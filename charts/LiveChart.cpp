#include "charts/LiveChart.h"

#include <QFileInfo>
#include <QGraphicsLayout>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <algorithm>
#include <cmath>

#include "charts/ChartStyle.h"

namespace corvalith {

LiveChartView::LiveChartView(const QString& objectName, const QString& title, const QString& xTitle,
                             const QString& yTitle, QWidget* parent)
    // A view made without a chart makes one of its own, which setChart would
    // release without deleting.
    : QChartView(new QChart, parent), title_(title), x_(new QValueAxis), y_(new QValueAxis) {
    setObjectName(objectName);
    QChart* chart = this->chart();
    chart->setObjectName(objectName);
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    // Qt's legend keeps one row and cuts names short; this view draws its
    // own, wrapped below the plot.
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    x_->setTitleText(xTitle);
    y_->setTitleText(yTitle);
    // Qt elides an axis title to what its layout leaves beside the numbers:
    // a y axis of one-digit numbers gets room for a line of "..." only, and a
    // title whose subscripts come from a taller fallback font loses all but
    // its start ("log..."). This view draws both titles whole in margins of
    // their own.
    x_->setTitleVisible(false);
    y_->setTitleVisible(false);
    connect(x_, &QAbstractAxis::titleTextChanged, viewport(), qOverload<>(&QWidget::update));
    connect(y_, &QAbstractAxis::titleTextChanged, viewport(), qOverload<>(&QWidget::update));
    connect(chart, &QChart::plotAreaChanged, viewport(), qOverload<>(&QWidget::update));
    x_->setLabelFormat("%g");
    y_->setLabelFormat("%g");
    chart->addAxis(x_, Qt::AlignBottom);
    chart->addAxis(y_, Qt::AlignLeft);
    setRenderHint(QPainter::Antialiasing, false);
    setMinimumSize(240, 180);
}

int LiveChartView::AddSeries(const QString& name, const QColor& color, Qt::PenStyle style) {
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(color);
    pen.setWidthF(2.0);
    pen.setStyle(style);
    series->setPen(pen);
    chart()->addSeries(series);
    // attachAxis works only once both the series and the axis belong to the chart, so it follows
    // addSeries.
    series->attachAxis(x_);
    series->attachAxis(y_);
    series_.push_back(series);
    LayOutLegend();
    return static_cast<int>(series_.size()) - 1;
}

void LiveChartView::SetPoints(int series, const std::vector<double>& x,
                              const std::vector<double>& y) {
    // The points are collected first and swapped in with one replace, so the chart reacts once
    // instead of once per point. Vectors of unequal length are used up to the shorter one. An
    // index outside the list, negative ones included, throws from Series.
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(std::min(x.size(), y.size())));
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (std::isfinite(x[i]) && std::isfinite(y[i])) points.append(QPointF(x[i], y[i]));
    }
    Series(series)->replace(points);
}

void LiveChartView::SetSeriesVisible(int series, bool visible) {
    // Visibility changes before the layout, which skips hidden lines.
    Series(series)->setVisible(visible);
    LayOutLegend();
    viewport()->update();
}

void LiveChartView::SetLegendShown(bool shown) {
    legendShown_ = shown;
    LayOutLegend();
    viewport()->update();
}

void LiveChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    LayOutLegend();
}

namespace {
constexpr double LegendSample = 22.0;  // the line drawn before a name
constexpr double LegendGap = 6.0;
constexpr double LegendSpacing = 14.0;  // between entries in a row
constexpr double TitlePadding = 2.0;    // above and below an axis title's line

// The band an axis title takes beside the plot, in pixels.
int TitleBand(const QAbstractAxis& axis) {
    return static_cast<int>(
        std::ceil(QFontMetricsF(axis.titleFont()).height() + 2.0 * TitlePadding));
}
}  // namespace

void LiveChartView::LayOutLegend() {
    legend_.clear();
    const QFontMetricsF metrics(chart()->legend()->font());
    const double line = metrics.height() + 4.0;
    const double width = static_cast<double>(viewport()->width()) - 8.0;
    // Entries fill a row and go on in the next; each row is centred.
    std::vector<std::vector<LegendEntry>> rows;
    double x = 0.0;
    for (std::size_t k = 0; k < series_.size() && legendShown_; ++k) {
        if (!series_[k]->isVisible()) continue;
        const double entry =
            LegendSample + LegendGap + std::ceil(metrics.horizontalAdvance(series_[k]->name()));
        if (rows.empty() || (x > 0.0 && x + entry > width)) {
            rows.emplace_back();
            x = 0.0;
        }
        rows.back().push_back({static_cast<int>(k), QRectF(x, 0.0, entry, line)});
        x += entry + LegendSpacing;
    }
    const double top =
        static_cast<double>(viewport()->height()) - 2.0 - static_cast<double>(rows.size()) * line;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const double used = rows[r].back().Box.right();
        const double left = 4.0 + std::max(0.0, (width - used) / 2.0);
        for (LegendEntry& entry : rows[r]) {
            entry.Box.translate(left, top + static_cast<double>(r) * line);
            legend_.push_back(entry);
        }
    }
    // The plot keeps clear of its axis titles and of the rows below it.
    const int rowsRoom = static_cast<int>(std::ceil(static_cast<double>(rows.size()) * line)) + 2;
    const QMargins margins(2 + TitleBand(*y_), 2, 2, rowsRoom + TitleBand(*x_));
    if (chart()->margins() != margins) chart()->setMargins(margins);
}

QRectF LiveChartView::AxisTitleBox(Qt::Orientation orientation) const {
    const QTransform toView = viewportTransform();
    const QRectF frame = toView.mapRect(chart()->mapRectToScene(chart()->rect()));
    const QRectF plot = toView.mapRect(chart()->mapRectToScene(chart()->plotArea()));
    // The axes' numbers lie inside the chart layout's own margins; a title
    // takes the band of the chart's margin right beside them.
    qreal left = 0.0;
    qreal top = 0.0;
    qreal right = 0.0;
    qreal bottom = 0.0;
    if (const QGraphicsLayout* layout = chart()->layout()) {
        layout->getContentsMargins(&left, &top, &right, &bottom);
    }
    const QMargins margins = chart()->margins();
    const QValueAxis& axis = orientation == Qt::Horizontal ? *x_ : *y_;
    const double band = TitleBand(axis);
    // As long as the text needs, centred on the plot, and inside the view
    // where it can be.
    const double length =
        std::ceil(QFontMetricsF(axis.titleFont()).horizontalAdvance(axis.titleText())) + 2.0;
    const auto place = [length](double middle, double low, double high) {
        return std::max(std::min(middle - length / 2.0, high - length), low);
    };
    if (orientation == Qt::Horizontal) {
        return {place(plot.center().x(), frame.left(), frame.right()),
                frame.bottom() - margins.bottom() - bottom, length, band};
    }
    return {frame.left() + margins.left() + left - band,
            place(plot.center().y(), frame.top(), frame.bottom()), band, length};
}

void LiveChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    painter->save();
    // Titles and entries are laid out in view coordinates.
    painter->setTransform(QTransform());
    for (const QValueAxis* axis : {x_, y_}) {
        if (axis->titleText().isEmpty()) continue;
        const QRectF box = AxisTitleBox(axis->orientation());
        painter->save();
        painter->setFont(axis->titleFont());
        painter->setPen(axis->titleBrush().color());
        painter->translate(box.center());
        QRectF line(-box.width() / 2.0, -box.height() / 2.0, box.width(), box.height());
        if (axis->orientation() == Qt::Vertical) {
            painter->rotate(-90.0);
            line = QRectF(-box.height() / 2.0, -box.width() / 2.0, box.height(), box.width());
        }
        painter->drawText(line, Qt::AlignCenter | Qt::TextDontClip, axis->titleText());
        painter->restore();
    }
    painter->setFont(chart()->legend()->font());
    const QColor text = chart()->legend()->labelColor();
    for (const LegendEntry& entry : legend_) {
        const QLineSeries* series = series_[static_cast<std::size_t>(entry.Series)];
        QPen pen = series->pen();
        QColor color = pen.color();
        color.setAlphaF(static_cast<float>(series->opacity()));
        pen.setColor(color);
        painter->setPen(pen);
        const double middle = entry.Box.center().y();
        painter->drawLine(QPointF(entry.Box.left(), middle),
                          QPointF(entry.Box.left() + LegendSample, middle));
        painter->setPen(text);
        painter->drawText(QRectF(entry.Box.left() + LegendSample + LegendGap, entry.Box.top(),
                                 entry.Box.width() - LegendSample - LegendGap, entry.Box.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, series->name());
    }
    painter->restore();
}

void LiveChartView::FitAxes(double xLow, double xHigh, double minimumSpan) {
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (const QLineSeries* series : series_) {
        if (!series->isVisible()) continue;
        for (const QPointF& p : series->points()) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    }
    // No visible line had a point, so the bounds still hold their starting infinities.
    if (low > high) {
        low = 0.0;
        high = 1.0;
    }
    // The span grows evenly about the middle: a flat line at 5 with a minimum of 2 gets 4 to 6.
    if (high - low < minimumSpan) {
        const double middle = (high + low) / 2.0;
        low = middle - minimumSpan / 2.0;
        high = middle + minimumSpan / 2.0;
    }
    const double pad = (high - low) * 0.06;
    // Round ends and ticks computed here, and the axes touched only when
    // they change: every change lays out all labels again, which costs more
    // than the calculation.
    const double step = NiceStep(high - low + 2.0 * pad, 5);
    // Values that are all positive (times, pressures, deviations in size)
    // get no negative axis.
    const double yLow = low >= 0.0 && low - pad < 0.0 ? 0.0 : std::floor((low - pad) / step) * step;
    const double yHigh = std::ceil((high + pad) / step) * step;
    // Both ends are multiples of the step, so the quotient is whole except for floating-point
    // error, which lround removes; the added one counts the tick at the lower end. For values 3 to
    // 13 the pad is 0.6; with a step of 2 the axis runs from 2 to 14 and has 7 ticks.
    const int ticks = static_cast<int>(std::lround((yHigh - yLow) / step)) + 1;
    if (y_->min() != yLow || y_->max() != yHigh) y_->setRange(yLow, yHigh);
    if (y_->tickCount() != ticks) y_->setTickCount(ticks);
    // An empty or reversed x range becomes one unit wide, so the step below gets a positive
    // length.
    const double xEnd = xHigh > xLow ? xHigh : xLow + 1.0;
    if (x_->min() != xLow || x_->max() != xEnd) x_->setRange(xLow, xEnd);
    // Done on the first fit only. Ticks then fall on multiples of the interval counted from 0,
    // wherever the range starts.
    if (x_->tickType() != QValueAxis::TicksDynamic) {
        x_->setTickType(QValueAxis::TicksDynamic);
        x_->setTickAnchor(0.0);
    }
    const double xStep = NiceStep(xEnd - xLow, 6);
    if (x_->tickInterval() != xStep) x_->setTickInterval(xStep);
}

void LiveChartView::SetStale(bool stale) {
    // Repeated calls with the same state cost no new title layout. SetPoints leaves the flag
    // alone, so the caller clears it once the new points are in.
    if (stale == stale_) return;
    stale_ = stale;
    // Short, so that the title stays whole in a narrow chart.
    chart()->setTitle(stale ? title_ + tr(" (stale)") : title_);
    // Faded lines say the same as the title to an eye that skips titles.
    for (QLineSeries* series : series_) series->setOpacity(stale ? 0.35 : 1.0);
}

bool SaveWidgetImage(QWidget& widget, const QString& path, QString& problem) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("svg")) {
        // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
        // leaves an earlier image in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            problem = file.errorString();
            return false;
        }
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(widget.size());
        generator.setViewBox(QRect(QPoint(0, 0), widget.size()));
        generator.setTitle(widget.objectName());
        {
            // The generator completes its document when the painter ends, so this scope closes
            // before the commit.
            QPainter painter(&generator);
            widget.render(&painter);
        }
        if (!file.commit()) {
            problem = file.errorString();
            return false;
        }
        return true;
    }
    // Other endings are refused before a file is opened.
    if (suffix != QStringLiteral("png")) {
        problem = QObject::tr("the file name must end in .png or .svg");
        return false;
    }
    // Twice the pixels, so that the image stays sharp when printed.
    constexpr int Scale = 2;
    QImage image(widget.size() * Scale, QImage::Format_ARGB32);
    // With this ratio the painter works in widget coordinates while the image holds the doubled
    // pixels: a widget 300 wide fills 600.
    image.setDevicePixelRatio(Scale);
    // A new QImage holds undefined pixels, so parts the widget does not paint need this
    // background.
    image.fill(widget.palette().color(QPalette::Window));
    {
        QPainter painter(&image);
        widget.render(&painter);
    }
    QSaveFile file(path);
    // The chain stops at the first failure; without a commit the target keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        problem = file.errorString();
        return false;
    }
    return true;
}

}  // namespace corvalith
