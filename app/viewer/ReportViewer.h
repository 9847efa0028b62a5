#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QChart;
class QLabel;
class QPlainTextEdit;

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

private:
    bool isReport_ = false;
    std::vector<QChart*> charts_;
    QLabel* notice_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

// Opens a non-modal viewer window for `path` that deletes itself when closed.
ReportViewer* OpenReportViewer(const QString& path, QWidget* parent);

}  // namespace corvalith
