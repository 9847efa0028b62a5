#include "app/Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <cstdio>
#include <cstring>

#include "app/Dialogs.h"
#include "app/Glyphs.h"
#include "app/MainForm.h"

namespace corvalith {

namespace {

constexpr int ExitDone = 0;
constexpr int ExitMessageShown = 1;
constexpr int ExitNotSaved = 3;
constexpr int ExitUsage = 64;

bool AsksForScreenshot(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screenshot", std::strlen("--screenshot")) == 0) return true;
    }
    return false;
}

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
    // A screenshot needs no display, so it must not ask for one.
    if (AsksForScreenshot(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalith"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    // The controls stand at fixed pixel positions, so every desktop gets the
    // same style rather than one whose frames do not fit them.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setWindowIcon(ApplicationIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Corvalith: flow of a polymer melt through a T-die."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Render the window into the PNG <file> and exit; needs no display."),
        QStringLiteral("file"));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("With --screenshot: load the input data file <datafile> first."),
        QStringLiteral("datafile"));
    parser.addOptions({screenshot, data});
    if (!parser.parse(QApplication::arguments()) || !parser.positionalArguments().isEmpty() ||
        (parser.isSet(data) && !parser.isSet(screenshot))) {
        const QString error = parser.errorText().isEmpty()
                                  ? QStringLiteral("--data needs --screenshot")
                                  : parser.errorText();
        std::fprintf(stderr, "%s\n\n%s", error.toLocal8Bit().constData(),
                     parser.helpText().toLocal8Bit().constData());
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", parser.helpText().toLocal8Bit().constData());
        return ExitDone;
    }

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
