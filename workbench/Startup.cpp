#include "workbench/Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QFontDatabase>
#include <QPixmap>
#include <QStyleFactory>
#include <cstdio>

#include "corvalith/Version.h"
#include "workbench/SweepPanel.h"
#include "workbench/WorkbenchWindow.h"

namespace corvalith {

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitNotSaved = 3;
constexpr int ExitUsage = 64;
constexpr int ExitNoDisplay = 69;

// Boxes go to standard error when nobody can answer them.
class ConsoleDialogs final : public WorkbenchDialogs {
public:
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    void ShowError(QWidget*, const QString& title, const QString& text) override {
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        Shown = true;
    }
    bool Ask(QWidget*, const QString&, const QString&) override { return false; }
    UnsavedAnswer AskToSave(QWidget*, const QString&, const QString&) override {
        return UnsavedAnswer::Discard;
    }
    bool Shown = false;
};

}  // namespace

// The classic window's Japanese gothic behind the desktop's font, so that
// Japanese text (material names, file names) shows as it does there.
void UseJapaneseFallback() {
    const QStringList installed = QFontDatabase::families();
    QStringList families = {QApplication::font().family()};
    for (const QString& family : {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")}) {
        if (installed.contains(family)) families << family;
    }
    QFont font = QApplication::font();
    font.setFamilies(families);
    QApplication::setFont(font);
}

int RunWorkbench(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setOrganizationName(QStringLiteral("corvalith"));
    QCoreApplication::setApplicationName(QStringLiteral("corvalith-workbench"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Version));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Corvalith Workbench: the die, the melt and the design change live as you type."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Render the window into the PNG <file> and exit; needs no display."),
        QStringLiteral("file"));
    const QCommandLineOption project(QStringLiteral("project"),
                                     QStringLiteral("Open the project <file>."),
                                     QStringLiteral("file"));
    const QCommandLineOption panel(QStringLiteral("panel"),
                                   QStringLiteral("With --screenshot: show the panel <name>: "
                                                  "analyse, design, sweep, bolts or temperatures."),
                                   QStringLiteral("name"));
    parser.addOptions({screenshot, project, panel});
    QString error;
    if (!parser.parse(arguments)) {
        error = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    } else if (parser.isSet(panel) &&
               !QStringList{"analyse", "design", "sweep", "bolts", "temperatures"}.contains(
                   parser.value(panel))) {
        error = QStringLiteral("--panel takes analyse, design, sweep, bolts or temperatures.");
    }
    const QString help = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                   QStringLiteral("corvalith-workbench"));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n\n%s", error.toLocal8Bit().constData(),
                     help.toLocal8Bit().constData());
        return ExitUsage;
    }
    // Qt's own options need an application object; without one --help-all
    // shows what --help does rather than starting the window.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::printf("%s", help.toLocal8Bit().constData());
        return ExitDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("corvalith-workbench %s\n", Version);
        return ExitDone;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (parser.isSet(screenshot)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (qEnvironmentVariableIsEmpty("DISPLAY") &&
                   qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            std::fprintf(stderr,
                         "No display for the window. corvalith-workbench --screenshot FILE.png "
                         "renders it without one.\n");
            return ExitNoDisplay;
        }
    }

    QApplication app(argc, argv);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    UseJapaneseFallback();

    if (parser.isSet(screenshot)) {
        auto dialogs = std::make_unique<ConsoleDialogs>();
        const ConsoleDialogs& console = *dialogs;
        WorkbenchWindow window(std::move(dialogs));
        if (parser.isSet(project) && !window.OpenProject(parser.value(project))) return ExitFailed;
        if (parser.isSet(panel)) window.ShowPanel(parser.value(panel));
        // Under a real display (Xvfb) the window is shown as a user sees it.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            window.setAttribute(Qt::WA_DontShowOnScreen);
        }
        window.resize(1400, 900);
        window.show();
        // The sweep panel shows its default sweep (flow index 0.2 to 1).
        if (parser.value(panel) == QLatin1String("sweep") && window.Sweep()->Start()) {
            window.Sweep()->WaitForFinished();
        }
        for (int k = 0; k < 5; ++k) QApplication::processEvents();
        if (!window.grab().save(parser.value(screenshot), "PNG")) {
            std::fprintf(stderr, "Cannot write %s\n",
                         parser.value(screenshot).toLocal8Bit().constData());
            return ExitNotSaved;
        }
        return console.Shown ? ExitFailed : ExitDone;
    }
    WorkbenchWindow window;
    if (parser.isSet(project)) window.OpenProject(parser.value(project));
    if (parser.isSet(panel)) window.ShowPanel(parser.value(panel));
    window.show();
    return QApplication::exec();
}

}  // namespace corvalith
