// corvalith-plot REPORT FIGURE.svg|FIGURE.png: the charts of a report on one
// A4 page; corvalith-plot --design DESIGN.json FIGURE: a die design's figure;
// --bolts BOLTS.json FIGURE: the lip-bolt schedule of corvalith-cli bolts; --fit
// FIT.json FIGURE: the viscosity curve of corvalith-cli fit-fluid --plot;
// --temperatures T.json REPORT FIGURE: a report's charts and the die
// temperatures of corvalith-cli --melt-temperature ... --plot. Run by
// corvalith-cli --plot, so the command line never loads Qt.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstring>

#include "charts/BoltCharts.h"
#include "charts/DesignCharts.h"
#include "charts/FitCharts.h"
#include "charts/ReportCharts.h"
#include "charts/TemperatureCharts.h"
#include "corvalith/Version.h"
#include "report/ReportReader.h"

namespace {

// Qt's note that it made its own runtime folder is noise on a command line.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("QStandardPaths:")) return;
    std::fprintf(stderr, "%s\n",
                 qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

// The JSON of corvalith-cli bolts --json as its lip-bolt chart.
int DrawBoltSchedule(const char* jsonPath, const char* figurePath) {
    QFile file(QString::fromLocal8Bit(jsonPath));
    QJsonParseError error;
    const QJsonDocument json = file.open(QIODevice::ReadOnly)
                                   ? QJsonDocument::fromJson(file.readAll(), &error)
                                   : QJsonDocument();
    if (!json.isObject() || json.object()["format"].toString() != "corvalith-bolts") {
        std::fprintf(stderr, "%s: not a bolt schedule of corvalith-cli bolts\n", jsonPath);
        return 1;
    }
    const QJsonObject schedule = json.object();
    const QJsonObject input = schedule["input"].toObject();
    const QString die = input["data_file"].isString()
                            ? QFileInfo(input["data_file"].toString()).fileName()
                            : QString("the default die");
    const QString title = QString("Lip bolts of %1  -  %2 bolts at %3 mm pitch, %4 mm per turn")
                              .arg(die)
                              .arg(schedule["bolts"].toArray().size())
                              .arg(input["pitch_mm"].toDouble())
                              .arg(schedule["gap_per_turn_mm"].toDouble());
    QString problem;
    if (!corvalith::WriteBoltFigure(schedule, title, QString::fromLocal8Bit(figurePath), problem)) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 3;
    }
    return 0;
}

constexpr char Usage[] =
    "Usage: corvalith-plot REPORT FIGURE.svg|FIGURE.png\n"
    "  or:  corvalith-plot --design DESIGN.json FIGURE.svg|FIGURE.png\n"
    "  or:  corvalith-plot --bolts BOLTS.json FIGURE.svg|FIGURE.png\n"
    "  or:  corvalith-plot --fit FIT.json FIGURE.svg|FIGURE.png\n"
    "  or:  corvalith-plot --temperatures T.json REPORT FIGURE.svg|FIGURE.png\n";

constexpr char Help[] =
    "Draws the charts of a Corvalith report, die design or lip-bolt schedule into an SVG or\n"
    "PNG file, without a display. corvalith-cli --plot runs it.\n"
    "\n"
    "Options:\n"
    "  --design DESIGN.json  the figure of a die design written by corvalith-cli design --json\n"
    "  --bolts BOLTS.json    the lip-bolt chart of corvalith-cli bolts --json\n"
    "  --fit FIT.json        the fitted viscosity curve of corvalith-cli fit-fluid --plot\n"
    "  --temperatures T.json with REPORT: its charts and the die temperatures that\n"
    "                        corvalith-cli --melt-temperature ... --plot hands over\n"
    "  -h, --help            print this help and exit\n"
    "  -v, --version         print the version and exit\n"
    "\n"
    "Without an option, REPORT is a report written by corvalith or corvalith-cli; its flow,\n"
    "lip-opening and pressure charts go onto one A4 page. The figure's format follows the\n"
    "file name's extension.\n"
    "\n"
    "Exit status:\n"
    "  0   the figure was written\n"
    "  1   the input cannot be read or is not a report, design or bolt schedule\n"
    "  3   the figure could not be written\n"
    "  64  wrong usage\n";

}  // namespace

int main(int argc, char** argv) {
    // Settled before Qt starts, so that they cost nothing and need no display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s\n%s", Usage, Help);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
        std::printf("corvalith-plot %s\n", corvalith::Version);
        return 0;
    }
    // Nothing is shown: draw without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    if (argc == 4 && QString(argv[1]) == "--design")
        return corvalith::PlotDesignFile(QString::fromLocal8Bit(argv[2]),
                                         QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--bolts") == 0)
        return DrawBoltSchedule(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--fit") == 0)
        return corvalith::PlotFitFile(QString::fromLocal8Bit(argv[2]),
                                      QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--temperatures") == 0)
        return corvalith::PlotReportWithTemperatures(QString::fromLocal8Bit(argv[2]),
                                                     QString::fromLocal8Bit(argv[3]),
                                                     QString::fromLocal8Bit(argv[4]));
    if (argc != 3) {
        std::fprintf(stderr, "%s", Usage);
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
