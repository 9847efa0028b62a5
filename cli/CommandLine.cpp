#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "datafile/DataFile.h"
#include "report/ReportStore.h"
#include "solver/Accuracy.h"
#include "solver/Calculation.h"
#include "solver/Errors.h"

namespace corvalith {

namespace {

constexpr const char* ExitCodeHelp = R"(
Exit codes:
  0   the calculation finished and the report is complete
  1   input refused: a division count outside 10 to 100 or not a whole number,
      a field that is not a number, or a data file that cannot be used
  2   arithmetic fault (division by zero, invalid operation, overflow); the
      report keeps the sections written before the fault
  3   the report could not be opened or written
  4   the calculation did not converge; the report keeps the sections written
  64  wrong usage)";

class StreamMessages final : public MessageSink {
public:
    explicit StreamMessages(std::ostream& err) : err_(err) {}
    void ShowMessage(const std::string& text) override { err_ << text << '\n'; }

private:
    std::ostream& err_;
};

// The decimal symbol of the user's regional settings, "." when they give
// none or give more than one byte.
char RegionalDecimalSeparator() {
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const char* point = std::localeconv()->decimal_point;
        if (point != nullptr && std::strlen(point) == 1) separator = point[0];
    }
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}

int ExitCodeFor(CalculationOutcome outcome) {
    switch (outcome) {
        case CalculationOutcome::Finished: return ExitDone;
        case CalculationOutcome::InputRefused: return ExitInputRefused;
        case CalculationOutcome::ReportNotOpened: return ExitReportFailed;
        case CalculationOutcome::NotConverging: return ExitNotConverging;
    }
    return ExitDone;
}

void PrintSummary(std::ostream& out, const std::string& reportName,
                  const CalculationResult& result) {
    std::error_code ignored;
    const auto path = std::filesystem::absolute(reportName, ignored);
    out << "Report: " << (path.empty() ? reportName : path.string()) << '\n';
    out << "Before adjustment (first settlement after " << result.FirstSettlementSweeps
        << (result.FirstSettlementSweeps == 1 ? " sweep):\n" : " sweeps):\n");
    for (const auto& line : result.SummaryBefore) out << line << '\n';
    out << "After adjustment (" << result.AdjustmentPasses
        << (result.AdjustmentPasses == 1 ? " pass, " : " passes, ") << result.Sweeps
        << (result.Sweeps == 1 ? " sweep in all):\n" : " sweeps in all):\n");
    for (const auto& line : result.SummaryAfter) out << line << '\n';
}

std::string SweepText(const CalculationResult& result) {
    std::string text;
    for (const int sweeps : result.SweepsPerSettlement) {
        text += (text.empty() ? "" : "+") + std::to_string(sweeps);
    }
    return text;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintAccuracy(std::ostream& out, const CalculationResult& result,
                   const AccuracyReport& accuracy) {
    out << "Accuracy against the converged network (settlement tolerance 1e-10):\n";
    out << "    sweeps per settlement: " << SweepText(result) << " in the report, ";
    if (accuracy.Converged.Outcome != CalculationOutcome::Finished) {
        out << "but the converged network did not settle within its limits\n";
        return;
    }
    out << SweepText(accuracy.Converged) << " converged\n";
    out << "    largest difference in flow deviation before adjustment: "
        << Fixed(accuracy.Deviation.Difference * 100.0, 2) << " percentage points (segment "
        << accuracy.Deviation.Segment << ")\n";
    out << "    largest difference in lip opening after adjustment: "
        << Fixed(accuracy.LipOpening.Difference * 1e4, 1) << " micrometres (segment "
        << accuracy.LipOpening.Segment << ")\n";
    out << "    largest difference in retention time: "
        << Fixed(accuracy.RetentionTime.Difference, 2) << " s (segment "
        << accuracy.RetentionTime.Segment << ")\n";
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    return RunCommandLine(argc, argv, std::cout, std::cerr);
}

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Corvalith: flow of a polymer melt through a T-die, calculated headless.\n"
        "Without DATAFILE the window's default die is calculated (viscosity in Pa.s).",
        "corvalith-cli"};
    std::string dataFile;
    std::string reportName = "result.txt";
    std::string separatorText;
    bool accuracy = false;
    app.add_option("DATAFILE", dataFile,
                   "17-line input data file (key = value lines); lines 14 to 16 are ignored, as "
                   "the window ignores them");
    app.add_option("-o,--output", reportName, "report file to write")->capture_default_str();
    app.add_option("--decimal-separator", separatorText,
                   "decimal separator of the fields and the report (default: from LC_NUMERIC)")
        ->check([](const std::string& s) {
            return s.size() == 1 ? std::string() : std::string("must be one character");
        });
    app.add_flag("--accuracy", accuracy,
                 "also iterate the same network to a settlement tolerance of 1e-10 and print how "
                 "far the report's flow deviations, lip openings and retention times lie from it");
    app.footer(ExitCodeHelp);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? ExitDone : ExitUsage;
    }

    const char separator = separatorText.empty() ? RegionalDecimalSeparator() : separatorText[0];
    StreamMessages messages(err);
    InputFields fields = DefaultInputFields(separator);
    if (!dataFile.empty()) {
        const auto lines = ReadDataLines(dataFile);
        if (!lines) {
            messages.ShowMessage(DataFileCanNotOpenMessage);
            return ExitInputRefused;
        }
        std::error_code ignored;
        const auto fullPath = std::filesystem::absolute(dataFile, ignored);
        if (!ApplyDataLines(*lines, fullPath.empty() ? dataFile : fullPath.string(), fields,
                            messages)) {
            return ExitInputRefused;
        }
    }

    CalculationInput input;
    input.Fields = fields.Texts;
    input.ViscosityUnitIndex = fields.UnitIndex;
    input.ResultFileName = reportName;
    input.DecimalSeparator = separator;

    ProblemData pd;
    ProblemData first;
    CalculationOptions options;
    options.FirstSettlement = &first;
    DiskReportStore store;
    try {
        const CalculationResult result = RunCalculation(input, pd, messages, store, options);
        if (result.Outcome == CalculationOutcome::Finished) {
            PrintSummary(out, reportName, result);
            if (accuracy) PrintAccuracy(out, result, MeasureAccuracy(input, first, pd));
        }
        return ExitCodeFor(result.Outcome);
    } catch (const ConversionError& e) {
        err << e.BoxText() << '\n';
        return ExitInputRefused;
    } catch (const ArithmeticFault& e) {
        err << e.BoxText() << '\n';
        if (!e.Explanation().empty()) err << e.Explanation() << '\n';
        return ExitArithmeticFault;
    } catch (const ReportWriteError& e) {
        err << e.BoxText() << '\n';
        return ExitReportFailed;
    }
}

}  // namespace corvalith
