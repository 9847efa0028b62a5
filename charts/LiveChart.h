#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <vector>

namespace corvalith {

// A line chart whose series are replaced in place on every recalculation,
// so that a redraw costs no allocation of axes or series. Used by the
// workbench; its images are the same whatever front end saves them.
class LiveChartView : public QChartView {
    Q_OBJECT

public:
    LiveChartView(const QString& objectName, const QString& title, const QString& xTitle,
                  const QString& yTitle, QWidget* parent = nullptr);

    // Adds a line; returns its index for SetPoints.
    int AddSeries(const QString& name, const QColor& color, Qt::PenStyle style = Qt::SolidLine);
    // Replaces the points of one line; points with a value that is not
    // finite are left out.
    void SetPoints(int series, const std::vector<double>& x, const std::vector<double>& y);
    // Hides a line (and its legend entry) without losing its colour.
    void SetSeriesVisible(int series, bool visible);
    // The x range and nice y range fitted to the lines shown. `minimumSpan`
    // keeps a flat line from being blown up to round-off noise.
    void FitAxes(double xLow, double xHigh, double minimumSpan);
    void SetStale(bool stale);
    bool IsStale() const { return stale_; }
    void SetLegendShown(bool shown);

    // One legend entry as drawn: its series and where, in view coordinates.
    struct LegendEntry {
        int Series;
        QRectF Box;
    };
    // Entries wrap to as many rows as the width needs, so no name is cut.
    const std::vector<LegendEntry>& LegendEntries() const { return legend_; }
    // Where an axis's title is drawn whole, in view coordinates: below the
    // plot for x, left of it (read upwards) for y.
    QRectF AxisTitleBox(Qt::Orientation orientation) const;

    QLineSeries* Series(int series) const { return series_.at(static_cast<std::size_t>(series)); }
    QValueAxis* XAxis() const { return x_; }
    QValueAxis* YAxis() const { return y_; }
    QString Title() const { return title_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void LayOutLegend();

    QString title_;
    QValueAxis* x_;
    QValueAxis* y_;
    std::vector<QLineSeries*> series_;
    bool stale_ = false;
    bool legendShown_ = true;
    std::vector<LegendEntry> legend_;
};

// Renders a widget (a chart or a whole panel) into a PNG or SVG file chosen
// by the file's suffix. False with `problem` set when nothing was written.
bool SaveWidgetImage(QWidget& widget, const QString& path, QString& problem);

}  // namespace corvalith
