#include "app/viewer/ReportViewer.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <algorithm>

#include "charts/ReportCharts.h"
#include "report/InputFile.h"
#include "report/ReportReader.h"

namespace corvalith {

namespace {

// Larger files are shown only in part; a report of 100 divisions has 442 lines.
constexpr std::size_t MaxShownBytes = 8 * 1024 * 1024;

const QSize DesignSize(1500, 860);
const QSize MinimumViewerSize(640, 480);
// A frame's size before the window manager tells it: title bar and borders.
const QSize FrameAllowance(16, 40);

// The size the last viewer of this run was closed at; the next opens at it.
QSize& LastViewerSize() {
    static QSize size;
    return size;
}

// Reports are single-byte text; other files may be UTF-8.
QString DecodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

}  // namespace

QSize FittedViewerSize(QSize wanted, QRect available, QSize frame, QSize minimum) {
    if (!wanted.isValid()) wanted = DesignSize;
    return wanted.boundedTo(available.size() - frame).expandedTo(minimum);
}

ReportViewer::ReportViewer(const QString& path, QWidget* parent)
    : QWidget(parent),
      path_(QFileInfo(path).absoluteFilePath()),
      modified_(QFileInfo(path).lastModified()) {
    setWindowFlag(Qt::Window);
    setWindowTitle(QFileInfo(path).fileName() + " - Report viewer");
    setMinimumSize(MinimumViewerSize);
    const QScreen* screen = parent != nullptr ? parent->screen() : this->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    resize(available.isValid()
               ? FittedViewerSize(LastViewerSize(), available, FrameAllowance, minimumSize())
               : DesignSize);
    if (available.isValid()) {
        QRect outer(QPoint(), size() + FrameAllowance);
        outer.moveCenter(available.center());
        move(outer.topLeft());
    }
    // Esc and the platform's close keys (Ctrl+W among them) close the viewer.
    // A key bound twice would be ambiguous and close nothing.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (const QKeySequence& extra :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        if (!closeKeys.contains(extra)) closeKeys.append(extra);
    }
    for (const QKeySequence& keys : closeKeys) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    // Read by the core's rules, so that a FIFO in the file list cannot
    // freeze the window.
    const InputText input =
        ReadInputFile(QFile::encodeName(path).toStdString(), MaxShownBytes, OverLimit::Cut);
    QByteArray bytes;
    QString problem;
    const bool truncated = input.WasCut;
    if (input.Text) {
        bytes = QByteArray::fromStdString(*input.Text);
    } else {
        problem = "The file " + QString::fromStdString(input.Problem) + ".";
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
    chartArea_ = new QScrollArea(splitter);
    chartArea_->setWidgetResizable(true);
    auto* panel = new QWidget(chartArea_);
    grid_ = new QGridLayout(panel);
    for (auto& owned : charts) {
        QChart* chart = owned.release();  // the view owns it from here
        charts_.push_back(chart);
        auto* view = new QChartView(chart, panel);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(MinimumChartSize(*chart));
        views_.push_back(view);
    }
    ArrangeCharts(1);
    chartArea_->setWidget(panel);
    chartArea_->viewport()->installEventFilter(this);
    splitter->addWidget(chartArea_);
    // The widest report line (78 characters) whole, the rest for the charts;
    // on a narrow screen the charts keep room for one column.
    const int textWidth = text_->fontMetrics().horizontalAdvance(QString(80, 'x')) +
                          text_->verticalScrollBar()->sizeHint().width() + 2 * text_->frameWidth();
    int widestChart = 0;
    for (const QChartView* view : views_) widestChart = std::max(widestChart, view->minimumWidth());
    // One column of charts stays whole however narrow the viewer is made;
    // the text gives way first.
    const QMargins margins = grid_->contentsMargins();
    chartArea_->setMinimumWidth(widestChart + chartArea_->verticalScrollBar()->sizeHint().width() +
                                2 * chartArea_->frameWidth() + margins.left() + margins.right());
    const int chartWidth = std::max(width() - textWidth, chartArea_->minimumWidth());
    splitter->setSizes({std::max(width() - chartWidth, 0), chartWidth});
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
}

QString ReportViewer::Notice() const { return notice_->text(); }

int ReportViewer::ChartColumns() const { return columns_; }

// Two charts side by side where both fit whole, else one below the other.
bool ReportViewer::eventFilter(QObject* watched, QEvent* event) {
    if (chartArea_ != nullptr && watched == chartArea_->viewport() &&
        event->type() == QEvent::Resize) {
        int widest = 0;
        for (const QChartView* view : views_) widest = std::max(widest, view->minimumWidth());
        const QMargins margins = grid_->contentsMargins();
        const int twoColumns =
            2 * widest + grid_->horizontalSpacing() + margins.left() + margins.right();
        ArrangeCharts(chartArea_->viewport()->width() >= twoColumns ? 2 : 1);
    }
    return QWidget::eventFilter(watched, event);
}

void ReportViewer::ArrangeCharts(int columns) {
    if (columns == columns_) return;
    columns_ = columns;
    for (QChartView* view : views_) grid_->removeWidget(view);
    for (std::size_t k = 0; k < views_.size(); ++k) {
        const int index = static_cast<int>(k);
        grid_->addWidget(views_[k], index / columns, index % columns);
    }
    for (int c = 0; c < 2; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
}

void ReportViewer::closeEvent(QCloseEvent* event) {
    LastViewerSize() = size();
    QWidget::closeEvent(event);
}

ReportViewer* OpenReportViewer(const QString& path, QWidget* parent) {
    const QFileInfo file(path);
    QRect geometry;
    if (parent != nullptr) {
        for (auto* open : parent->findChildren<ReportViewer*>(Qt::FindDirectChildrenOnly)) {
            if (!open->isVisible() || open->Path() != file.absoluteFilePath()) continue;
            if (open->ReadModified() == file.lastModified()) {
                if (open->isMinimized()) open->showNormal();
                open->raise();
                open->activateWindow();
                return open;
            }
            // Written again since it was read: a fresh viewer where the old one stood.
            geometry = open->geometry();
            open->close();
        }
    }
    auto* viewer = new ReportViewer(path, parent);
    if (geometry.isValid()) viewer->setGeometry(geometry);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
    return viewer;
}

}  // namespace corvalith
