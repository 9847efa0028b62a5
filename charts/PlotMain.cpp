// corvalith-plot REPORT FIGURE.svg|FIGURE.png: the charts of a report on one
// A4 page; corvalith-plot --design DESIGN.json FIGURE: a die design's figure.
// Run by corvalith-cli --plot, so the command line never loads Qt.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "charts/DesignCharts.h"
#include "charts/ReportCharts.h"
#include "report/ReportReader.h"

namespace {

// Qt's note that it made its own runtime folder is noise on a command line.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("QStandardPaths:")) return;
    std::fprintf(stderr, "%s\n",
                 qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing is shown: draw without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    if (argc == 4 && QString(argv[1]) == "--design")
        return corvalith::PlotDesignFile(QString::fromLocal8Bit(argv[2]),
                                         QString::fromLocal8Bit(argv[3]));
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvalith-plot REPORT FIGURE.svg|FIGURE.png\n");
        return 64;
    }
    const QString report = QString::fromLocal8Bit(argv[1]);
    const QString figure = QString::fromLocal8Bit(argv[2]);
    const auto reading = corvalith::ReadReportFile(report.toStdString());
    if (!reading.Contents) {
        std::fprintf(stderr, "%s: not a report (%s)\n", argv[1], reading.Problem.c_str());
        return 1;
    }
    const QString unit = corvalith::PressureUnitText(reading.Contents->Pressure());
    const QString title = QFileInfo(report).fileName() + "  -  " +
                          QString::number(reading.Contents->DivisionCount()) +
                          " divisions, pressures in " + unit;
    QString problem;
    if (!corvalith::WriteReportFigure(*reading.Contents, title, figure, problem)) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 3;
    }
    return 0;
}
