#include "app/Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <cstdio>

#include "app/Dialogs.h"
#include "app/Glyphs.h"
#include "app/MainForm.h"
#include "corvalith/Version.h"

namespace corvalith {

namespace {

constexpr int ExitDone = 0;
constexpr int ExitMessageShown = 1;
constexpr int ExitNotSaved = 3;
constexpr int ExitNoDisplay = 69;
constexpr int ExitUsage = 64;

int SaveScreenshot(const QString& file, const QString& dataFile, char separator) {
    auto dialogs = std::make_unique<ConsoleDialogs>();
    const ConsoleDialogs& console = *dialogs;
    RIVurMainForm form(separator, std::move(dialogs));
    if (!dataFile.isEmpty()) form.LoadDataFile(dataFile);
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    if (!form.grab().save(file, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", file.toLocal8Bit().constData());
        return ExitNotSaved;
    }
    return console.AnyShown() ? ExitMessageShown : ExitDone;
}

}  // namespace

int RunApplication(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setApplicationName(QStringLiteral("corvalith"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Version));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Corvalith: flow of a polymer melt through a T-die."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Render the window into the PNG <file> and exit; needs no display."),
        QStringLiteral("file"));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("With --screenshot: load the input data file <datafile> first."),
        QStringLiteral("datafile"));
    parser.addOptions({screenshot, data});
    // Usage is settled before Qt looks for a display, so that it works without one.
    QString error;
    if (!parser.parse(arguments)) {
        error = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    } else if (parser.isSet(data) && !parser.isSet(screenshot)) {
        error = QStringLiteral("--data needs --screenshot.");
    }
    // Without an application object yet, Qt cannot name the program itself.
    const QString help =
        parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("corvalith"));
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
        std::printf("corvalith %s\n", Version);
        return ExitDone;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (parser.isSet(screenshot)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (qEnvironmentVariableIsEmpty("DISPLAY") &&
                   qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            std::fprintf(stderr,
                         "No display for the window. corvalith --screenshot FILE.png renders it "
                         "without one; corvalith-cli calculates without one.\n");
            return ExitNoDisplay;
        }
    }

    QApplication app(argc, argv);
    // The controls stand at fixed pixel positions, so every desktop gets the
    // same style rather than one whose frames do not fit them.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setWindowIcon(ApplicationIcon());

    // The regional decimal symbol is read once; it serves the whole run.
    const char separator = RegionalDecimalSeparator();
    if (parser.isSet(screenshot)) {
        return SaveScreenshot(parser.value(screenshot), parser.value(data), separator);
    }
    RIVurMainForm form(separator);
    form.show();
    return QApplication::exec();
}

}  // namespace corvalith
