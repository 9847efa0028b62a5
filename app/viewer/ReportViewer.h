#pragma once

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

class QChart;
class QChartView;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace corvalith {

// A separate window with a report's text in a fixed-pitch font and its charts
// beside it, read back from the file itself. A file that is not a report is
// shown as text with a one-line notice instead of charts.
class ReportViewer : public QWidget {
    Q_OBJECT

public:
    explicit ReportViewer(const QString& path, QWidget* parent = nullptr);

    bool IsReport() const { return isReport_; }
    // Empty for a report with charts; otherwise why there are none.
    QString Notice() const;
    const std::vector<QChart*>& Charts() const { return charts_; }
    QPlainTextEdit* TextView() const { return text_; }
    // The file shown, as a full path, and when it was last changed as read.
    QString Path() const { return path_; }
    QDateTime ReadModified() const { return modified_; }
    // The charts stand in two columns where both fit whole, else in one.
    int ChartColumns() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString path_;
    QDateTime modified_;
    bool isReport_ = false;
    std::vector<QChart*> charts_;
    QLabel* notice_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QScrollArea* chartArea_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QChartView*> views_;
    int columns_ = 0;

    void ArrangeCharts(int columns);
};

// The size a viewer opens at: `wanted` (the size the last viewer was closed
// at, else the design's 1500 x 860) made to fit, frame included, into the
// screen's `available` area, though never below `minimum`.
QSize FittedViewerSize(QSize wanted, QRect available, QSize frame, QSize minimum);

// Opens a non-modal viewer window for `path` that deletes itself when closed;
// a report already open in a viewer of `parent` has that viewer raised
// instead, or replaced when the file has changed since it was read.
ReportViewer* OpenReportViewer(const QString& path, QWidget* parent);

}  // namespace corvalith
