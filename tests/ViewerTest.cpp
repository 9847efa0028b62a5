#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "ResultsTestSupport.h"
#include "app/viewer/ReportViewer.h"
#include "charts/ReportCharts.h"
#include "report/ReportSections.h"

namespace corvalith {
namespace {

using testing::CalculateInMemory;
using testing::GoldenPath;

QChart* ChartNamed(const ReportViewer& viewer, const QString& name) {
    for (QChart* chart : viewer.Charts()) {
        if (chart->objectName() == name) return chart;
    }
    return nullptr;
}

QLineSeries* SeriesNamed(QChart* chart, const QString& name) {
    for (auto* series : chart->series()) {
        if (series->name() == name) return qobject_cast<QLineSeries*>(series);
    }
    return nullptr;
}

// Every text the chart draws: title, axis titles and numbers, legend labels.
QStringList DrawnTexts(const QGraphicsItem* item) {
    QStringList texts;
    for (const QGraphicsItem* child : item->childItems()) {
        if (!child->isVisible()) continue;
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(child)) {
            texts << text->toPlainText();
        } else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(child)) {
            texts << simple->text();
        }
        texts << DrawnTexts(child);
    }
    return texts;
}

// Numbers with a fraction, as an axis or a legend prints them.
QStringList Fractions(const QStringList& texts, QChar separator) {
    QStringList found;
    const QRegularExpression number(QStringLiteral("\\d[%1]\\d").arg(separator));
    for (const QString& text : texts) {
        if (number.match(text).hasMatch()) found << text;
    }
    return found;
}

QString AxisTitle(QChart* chart, Qt::Orientation orientation) {
    const auto axes = chart->axes(orientation);
    return axes.isEmpty() ? QString() : axes.front()->titleText();
}

class ViewerTest : public ::testing::Test {
protected:
    // A report written as the window writes it, in a folder of this test.
    QString WriteReport(int unitIndex, char separator) {
        const auto run = CalculateInMemory(20, unitIndex, separator);
        const QString path =
            dir_.filePath(QString("report-%1-%2.txt").arg(unitIndex).arg(separator));
        testing::WriteFile(path.toStdString(), run.Report);
        end_ = run.Record.End;
        return path;
    }

    QTemporaryDir dir_;
    ProblemData end_;
};

struct ViewerCase {
    const char* Name;
    int UnitIndex;
    char Separator;
    const char* PressureAxis;
    double PressureScale;  // gf/cm2 to the report's unit
    double PressureTolerance;
};

void PrintTo(const ViewerCase& c, std::ostream* os) { *os << c.Name; }

class ViewerCases : public ViewerTest, public ::testing::WithParamInterface<ViewerCase> {};

TEST_P(ViewerCases, ChartsComeFromTheReportFile) {
    const ViewerCase& c = GetParam();
    const ReportViewer viewer(WriteReport(c.UnitIndex, c.Separator));
    ASSERT_TRUE(viewer.IsReport());
    EXPECT_TRUE(viewer.Notice().isEmpty()) << viewer.Notice().toStdString();
    ASSERT_EQ(viewer.Charts().size(), 4u);

    QChart* lip = ChartNamed(viewer, "lipOpening");
    ASSERT_NE(lip, nullptr);
    EXPECT_EQ(AxisTitle(lip, Qt::Horizontal), "Position along the die (cm)");
    EXPECT_EQ(AxisTitle(lip, Qt::Vertical), "Lip opening (cm)");
    QLineSeries* after = SeriesNamed(lip, "After adjustment");
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->count(), 20);
    for (int i = 0; i < 20; ++i) {
        const auto k = static_cast<std::size_t>(i + 1);
        EXPECT_NEAR(after->at(i).x(), end_.Position[k], 1e-9);
        EXPECT_NEAR(after->at(i).y(), end_.LipOpening[k], 0.0005);
    }

    QChart* pressure = ChartNamed(viewer, "pressure");
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(AxisTitle(pressure, Qt::Vertical), c.PressureAxis);
    QLineSeries* inlet = SeriesNamed(pressure, "Manifold, inlet side");
    ASSERT_NE(inlet, nullptr);
    ASSERT_EQ(inlet->count(), 20);
    EXPECT_EQ(inlet->at(0).x(), 0.0);
    EXPECT_NEAR(inlet->at(0).y(), end_.InletPressure * c.PressureScale, c.PressureTolerance);
    QLineSeries* lipEntry = SeriesNamed(pressure, "Lip entry, after");
    ASSERT_NE(lipEntry, nullptr);
    EXPECT_NEAR(lipEntry->at(19).y(), end_.LipEntryPressure[20] * c.PressureScale,
                c.PressureTolerance);

    QChart* outflow = ChartNamed(viewer, "outflow");
    ASSERT_NE(outflow, nullptr);
    QLineSeries* before = SeriesNamed(outflow, "Before adjustment");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->count(), 20);
    QChart* retention = ChartNamed(viewer, "retentionTime");
    ASSERT_NE(retention, nullptr);
    EXPECT_NEAR(SeriesNamed(retention, "After adjustment")->at(19).y(), end_.RetentionTime[20],
                0.005);
}

// The axis numbers and the legend's mean use the report's decimal separator.
TEST_P(ViewerCases, ChartNumbersUseTheReportsSeparator) {
    const ViewerCase& c = GetParam();
    ReportViewer viewer(WriteReport(c.UnitIndex, c.Separator));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QTest::qWait(50);
    const QChar other = c.Separator == ',' ? '.' : ',';
    QStringList all;
    for (QChart* chart : viewer.Charts()) all << DrawnTexts(chart);
    // The lip opening's axis alone has numbers with a fraction.
    EXPECT_FALSE(Fractions(all, QChar(c.Separator)).isEmpty()) << all.join('|').toStdString();
    EXPECT_EQ(Fractions(all, other), QStringList());
}

const ViewerCase ViewerCaseRows[] = {
    {"DecimalCommaMPa", 1, ',', "Pressure (MPa)", 0.0980665 / 1000.0, 0.0005},
    {"KgfPerCm2", 0, '.', "Pressure (kgf/cm2)", 1.0 / 1000.0, 0.005},
    {"KgfPerCm2DecimalComma", 0, ',', "Pressure (kgf/cm2)", 1.0 / 1000.0, 0.005},
};

INSTANTIATE_TEST_SUITE_P(Reports, ViewerCases, ::testing::ValuesIn(ViewerCaseRows),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ViewerTest, FileThatIsNoReportOpensAsTextWithANotice) {
    const ReportViewer viewer(GoldenPath("default.dat.txt").c_str());
    EXPECT_FALSE(viewer.IsReport());
    EXPECT_TRUE(viewer.Charts().empty());
    EXPECT_TRUE(viewer.Notice().startsWith("Not a Corvalith report"))
        << viewer.Notice().toStdString();
    EXPECT_FALSE(viewer.Notice().contains('\n'));
    EXPECT_TRUE(viewer.TextView()->toPlainText().startsWith("Die Length (cm) = 32.5"));
}

// A FIFO in the file list gives a notice instead of a frozen window.
TEST_F(ViewerTest, FileThatNeverArrivesGivesANotice) {
    QTemporaryDir folder;
    const QString fifo = folder.filePath("fifo.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const ReportViewer waiting(fifo);
    EXPECT_FALSE(waiting.IsReport());
    EXPECT_EQ(waiting.Notice().toStdString(), "The file did not arrive within 5 s.");
}

TEST_F(ViewerTest, ReportCutShortShowsTheTablesItHas) {
    const ReportViewer viewer(GoldenPath("lip05_partial.report.txt").c_str());
    EXPECT_TRUE(viewer.IsReport());
    ASSERT_EQ(viewer.Charts().size(), 3u);  // no retention time before adjustment
    EXPECT_EQ(ChartNamed(viewer, "retentionTime"), nullptr);
    const ReportViewer inputsOnly(GoldenPath("q0_input_only.report.txt").c_str());
    EXPECT_TRUE(inputsOnly.IsReport());
    EXPECT_TRUE(inputsOnly.Charts().empty());
    EXPECT_FALSE(inputsOnly.Notice().isEmpty());
}

TEST_F(ViewerTest, OpensAsASeparateWindowThatDeletesItself) {
    QWidget parent;
    ReportViewer* viewer = OpenReportViewer(GoldenPath("default.report.txt").c_str(), &parent);
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_TRUE(viewer->testAttribute(Qt::WA_DeleteOnClose));
    viewer->close();
}

TEST(ViewerSize, FitsTheScreensAvailableArea) {
    const QSize frame(16, 40);
    const QSize minimum(640, 480);
    const struct {
        const char* Name;
        QSize Wanted;
        QRect Available;
        QSize Expected;
    } rows[] = {
        {"1280x1024 screen, design size", QSize(), QRect(0, 0, 1280, 1024), QSize(1264, 860)},
        {"2560x1600 screen at scale 2", QSize(), QRect(0, 0, 1280, 800), QSize(1264, 760)},
        {"screen larger than the design", QSize(), QRect(0, 30, 1920, 1050), QSize(1500, 860)},
        {"size the user left it at", QSize(900, 700), QRect(0, 0, 1280, 1024), QSize(900, 700)},
        {"remembered size on a smaller screen", QSize(1800, 1000), QRect(0, 0, 1024, 768),
         QSize(1008, 728)},
        {"screen below the smallest viewer", QSize(), QRect(0, 0, 600, 400), QSize(640, 480)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FittedViewerSize(row.Wanted, row.Available, frame, minimum), row.Expected);
    }
}

TEST_F(ViewerTest, OpensWithinTheScreen) {
    QWidget parent;
    ReportViewer* viewer = OpenReportViewer(GoldenPath("default.report.txt").c_str(), &parent);
    const QRect available = viewer->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(viewer->geometry()))
        << viewer->geometry().width() << "x" << viewer->geometry().height();
    viewer->close();
}

// Titles, axis titles and legends drawn whole: nothing ends in an ellipsis,
// at the smallest viewer and at the design's size.
TEST_F(ViewerTest, ChartTextsStayWhole) {
    for (const QSize size : {QSize(640, 480), QSize(1500, 860)}) {
        SCOPED_TRACE(size.width());
        ReportViewer viewer(WriteReport(1, '.'));
        viewer.resize(size);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        QApplication::processEvents();
        ASSERT_EQ(viewer.Charts().size(), 4u);
        for (QChart* chart : viewer.Charts()) {
            for (const QString& text : DrawnTexts(chart)) {
                EXPECT_FALSE(text.contains("...") || text.contains(QChar(0x2026)))
                    << chart->objectName().toStdString() << ": " << text.toStdString();
            }
        }
    }
}

struct CloseKey {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};

void PrintTo(const CloseKey& c, std::ostream* os) { *os << c.Name; }

class CloseKeys : public ViewerTest, public ::testing::WithParamInterface<CloseKey> {};

TEST_P(CloseKeys, CloseTheViewer) {
    QWidget parent;
    QPointer<ReportViewer> viewer =
        OpenReportViewer(GoldenPath("default.report.txt").c_str(), &parent);
    QApplication::setActiveWindow(viewer);
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    QTest::keyClick(viewer->TextView(), GetParam().Key, GetParam().Modifiers);
    QTest::qWait(0);
    EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
}

const CloseKey CloseKeyRows[] = {
    {"Escape", Qt::Key_Escape, Qt::NoModifier},
    {"CtrlW", Qt::Key_W, Qt::ControlModifier},
};

INSTANTIATE_TEST_SUITE_P(Keys, CloseKeys, ::testing::ValuesIn(CloseKeyRows),
                         [](const auto& row) { return std::string(row.param.Name); });

// Opening a report that a viewer already shows brings that viewer forward;
// once the file is written again, a fresh viewer takes its place.
TEST_F(ViewerTest, ReportAlreadyOpenIsRaised) {
    QWidget parent;
    const QString path = WriteReport(1, '.');
    QPointer<ReportViewer> first = OpenReportViewer(path, &parent);
    EXPECT_EQ(OpenReportViewer(path, &parent), first.data());
    EXPECT_EQ(parent.findChildren<ReportViewer*>().size(), 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(first->ReadModified().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    ReportViewer* second = OpenReportViewer(path, &parent);
    EXPECT_NE(second, first.data());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(parent.findChildren<ReportViewer*>().size(), 1);
    second->close();
}

// The chart file of --plot, through the command line and corvalith-plot,
// read back by Qt's own decoders.
struct PlotCase {
    const char* Name;
    const char* File;
    const char* Separator;
};

void PrintTo(const PlotCase& c, std::ostream* os) { *os << c.Name; }

class PlotCases : public ViewerTest, public ::testing::WithParamInterface<PlotCase> {};

TEST_P(PlotCases, ChartFileReadsBackAtA4Size) {
    const QString chart = dir_.filePath(GetParam().File);
    QProcess cli;
    cli.setWorkingDirectory(dir_.path());
    cli.start(CORVALITH_CLI,
              {"--decimal-separator", GetParam().Separator, "-o", "report.txt", "--plot", chart});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    if (chart.endsWith(".png")) {
        const QImage image(chart);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(FigureWidth * PngScale, FigureHeight * PngScale));
        // Something was drawn: a few percent of the page is ink.
        int samples = 0;
        int ink = 0;
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7, ++samples) {
                if (qGray(image.pixel(x, y)) < 200) ++ink;
            }
        }
        EXPECT_GT(ink, samples / 100);
    } else {
        const QSvgRenderer svg(chart);
        ASSERT_TRUE(svg.isValid());
        EXPECT_EQ(svg.viewBoxF(), QRectF(0, 0, FigureWidth, FigureHeight));
        // A4 landscape on paper: 297 mm by 210 mm.
        QFile file(chart);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        EXPECT_TRUE(content.left(200).contains("<svg width=\"297.1"));
        // Axis numbers and the mean outflow with the report's separator: the
        // texts between the tags, not the coordinates inside them.
        const QString separator = QString::fromLatin1(GetParam().Separator);
        QStringList texts;
        for (const QString& piece : QString::fromUtf8(content).split('>')) {
            texts << piece.left(piece.indexOf('<'));
        }
        EXPECT_FALSE(Fractions(texts, separator.at(0)).isEmpty());
        EXPECT_EQ(Fractions(texts, separator == "," ? QChar('.') : QChar(',')), QStringList());
    }
}

const PlotCase PlotCaseRows[] = {
    {"Png", "chart.png", "."},
    {"SvgDecimalComma", "chart.svg", ","},
    {"SvgDecimalPoint", "chart.svg", "."},
};

INSTANTIATE_TEST_SUITE_P(Files, PlotCases, ::testing::ValuesIn(PlotCaseRows),
                         [](const auto& row) { return std::string(row.param.Name); });

// fit-fluid --plot: the fitted curve over the rows through corvalith-plot,
// one curve and one set of rows per temperature, named in the legend.
struct FitPlotFileCase {
    const char* Name;
    const char* Rows;  // file of fuzz/corpus/fuzz_viscosity_csv
    const char* Model;
    QStringList Legend;
};

void PrintTo(const FitPlotFileCase& c, std::ostream* os) { *os << c.Name; }

class FitPlotFiles : public ViewerTest, public ::testing::WithParamInterface<FitPlotFileCase> {};

TEST_P(FitPlotFiles, DrawTheCurveOverTheRows) {
    const QString rows = QStringLiteral(CORVALITH_VISCOSITY_ROWS "/") + GetParam().Rows;
    for (const QString& figure : {dir_.filePath("fit.svg"), dir_.filePath("fit.png")}) {
        QProcess cli;
        cli.start(CORVALITH_CLI,
                  {"fit-fluid", rows, "--model", GetParam().Model, "--plot", figure});
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QString output = QString::fromUtf8(cli.readAllStandardOutput());
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        EXPECT_TRUE(output.contains("Chart: " + figure)) << output.toStdString();
        if (figure.endsWith(".png")) {
            const QImage image(figure);
            EXPECT_EQ(image.size(), QSize(FigureWidth * PngScale, FigureHeight * PngScale));
            continue;
        }
        QFile file(figure);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString svg = QString::fromUtf8(file.readAll());
        for (const QString& name : GetParam().Legend)
            EXPECT_TRUE(svg.contains(">" + name + "<")) << name.toStdString();
        EXPECT_TRUE(svg.contains(QString("fitted ") + GetParam().Model + " law"));
    }
}

const FitPlotFileCase FitPlotFileRows[] = {
    {"CrossThreeTemperatures",
     "cross_three_temperatures.csv",
     "cross",
     {"Fit at 190 \u00b0C", "Rows at 190 \u00b0C", "Fit at 230 \u00b0C", "Rows at 230 \u00b0C"}},
    {"CarreauYasudaNoTemperature", "carreau_yasuda.csv", "carreau-yasuda", {"Fit", "Rows"}},
    {"PowerLawTwoTemperatures",
     "two_temperatures.csv",
     "power-law",
     {"Fit at 200 \u00b0C", "Rows at 200 \u00b0C"}},
};

INSTANTIATE_TEST_SUITE_P(Fits, FitPlotFiles, ::testing::ValuesIn(FitPlotFileRows),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace corvalith

int main(int argc, char** argv) {
    // ctest sets it for the runs; test discovery runs without it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
