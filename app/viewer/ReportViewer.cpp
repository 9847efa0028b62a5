#include "app/viewer/ReportViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <algorithm>

#include "charts/ReportCharts.h"
#include "report/ReportReader.h"

namespace corvalith {

namespace {

// Larger files are shown only in part; a report of 100 divisions has 442 lines.
constexpr qint64 MaxShownBytes = 8 * 1024 * 1024;

// Reports are single-byte text; other files may be UTF-8.
QString DecodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

}  // namespace

ReportViewer::ReportViewer(const QString& path, QWidget* parent) : QWidget(parent) {
    setWindowFlag(Qt::Window);
    setWindowTitle(QFileInfo(path).fileName() + " - Report viewer");
    resize(1500, 860);

    QFile file(path);
    QByteArray bytes;
    QString problem;
    bool truncated = false;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.read(MaxShownBytes);
        truncated = !file.atEnd();
    } else {
        problem = "The file cannot be opened: " + file.errorString() + ".";
    }

    std::vector<std::unique_ptr<QChart>> charts;
    if (problem.isEmpty()) {
        const ReportReading reading =
            ReadReport(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (reading.Contents) {
            isReport_ = true;
            charts = BuildReportCharts(*reading.Contents);
            if (charts.empty()) problem = "This report holds no result table yet: no charts.";
        } else {
            problem = "Not a Corvalith report (" + QString::fromStdString(reading.Problem) +
                      "): shown as text, without charts.";
        }
    }
    if (truncated) problem += " Only the first 8 MiB are shown.";

    auto* layout = new QVBoxLayout(this);
    notice_ = new QLabel(problem.trimmed(), this);
    notice_->setObjectName("notice");
    notice_->setVisible(!notice_->text().isEmpty());
    layout->addWidget(notice_);

    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlainText(DecodeText(bytes));

    if (charts.empty()) {
        layout->addWidget(text_);
        return;
    }
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(text_);
    auto* scroll = new QScrollArea(splitter);
    scroll->setWidgetResizable(true);
    auto* panel = new QWidget(scroll);
    auto* grid = new QGridLayout(panel);
    for (std::size_t k = 0; k < charts.size(); ++k) {
        QChart* chart = charts[k].release();  // the view owns it from here
        charts_.push_back(chart);
        auto* view = new QChartView(chart, panel);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(320, 280);
        const int index = static_cast<int>(k);
        grid->addWidget(view, index / 2, index % 2);
    }
    scroll->setWidget(panel);
    splitter->addWidget(scroll);
    // The widest report line (78 characters) whole, the rest for the charts.
    const int textWidth = text_->fontMetrics().horizontalAdvance(QString(80, 'x')) +
                          text_->verticalScrollBar()->sizeHint().width() + 2 * text_->frameWidth();
    splitter->setSizes({textWidth, std::max(width() - textWidth, 400)});
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
}

QString ReportViewer::Notice() const { return notice_->text(); }

ReportViewer* OpenReportViewer(const QString& path, QWidget* parent) {
    auto* viewer = new ReportViewer(path, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
    return viewer;
}

}  // namespace corvalith
