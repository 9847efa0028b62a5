#include "cli/CommandLine.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "cli/Batch.h"
#include "cli/FileCalculation.h"
#include "cli/PlotProgram.h"
#include "cli/ResultsExport.h"
#include "datafile/DataFile.h"
#include "solver/Accuracy.h"

namespace corvalith {

namespace {

constexpr const char* Description =
    "Corvalith: flow of a polymer melt through a T-die, calculated headless.\n"
    "Without DATAFILE the window's default die is calculated (viscosity in Pa.s).\n"
    "\n"
    "  corvalith-cli [DATAFILE] [-o REPORT] [--accuracy] [--json FILE] [--csv FILE]\n"
    "                [--plot FILE.svg|FILE.png]\n"
    "  corvalith-cli batch FILES...|DIR --out DIR [-j N]\n"
    "  corvalith-cli template > die.txt";

constexpr const char* Footer = R"(
"corvalith-cli batch --help" tells more about batches.
--json, --csv and --plot are written only when the calculation finishes.
--plot runs corvalith-plot (built with the window) from this program's folder;
it reads the report back and draws lip opening, segment outflow, pressures and
retention time along the die, as the report viewer of the window does.

Exit codes:
  0   the calculation finished and the report is complete
  1   input refused: a division count outside 10 to 100 or not a whole number,
      a field that is not a number, or a data file that cannot be used
  2   arithmetic fault (division by zero, invalid operation, overflow); the
      report keeps the sections written before the fault
  3   the report, or a --json, --csv or --plot file, could not be written
  4   the calculation did not converge; the report keeps the sections written
  5   batch: at least one data file did not finish (see the summary)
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

CLI::Option* AddSeparatorOption(CLI::App& app, std::string& separatorText) {
    return app
        .add_option("--decimal-separator", separatorText,
                    "decimal separator of the fields and the report (default: from LC_NUMERIC)")
        ->type_name("C")
        ->check([](const std::string& s) {
            return s.size() == 1 ? std::string() : std::string("must be one character");
        });
}

char SeparatorFrom(const std::string& separatorText) {
    return separatorText.empty() ? RegionalDecimalSeparator() : separatorText[0];
}

std::string AbsolutePath(const std::string& name) {
    std::error_code ignored;
    const auto path = std::filesystem::absolute(name, ignored);
    return path.empty() ? name : path.string();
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

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

struct ExtraOutputs {
    std::string Json;
    std::string Csv;
    std::string Plot;
    bool Any() const { return !Json.empty() || !Csv.empty() || !Plot.empty(); }
};

// The files asked for besides the report; false when one could not be written.
bool WriteExtraOutputs(const ExtraOutputs& extra, const RunOutcome& run,
                       const AccuracyReport* accuracy, std::ostream& err) {
    bool written = true;
    const auto write = [&](const std::string& path, const std::string& text) {
        if (path.empty() || WriteTextFile(path, text)) return;
        err << "File can not be written: " << path << '\n';
        written = false;
    };
    if (!extra.Json.empty()) write(extra.Json, ResultsJson(run.Record, accuracy));
    write(extra.Csv, ResultsCsv(run.Record));
    if (!extra.Plot.empty()) {
        std::string problem;
        if (!RunPlotProgram(AbsolutePath(run.Record.Input.ResultFileName), extra.Plot, problem)) {
            err << "Chart not drawn: " << problem << '\n';
            written = false;
        }
    }
    return written;
}

int RunBatchCommand(const std::vector<std::string>& names, const std::string& outDir, unsigned jobs,
                    char separator, std::ostream& out, std::ostream& err) {
    std::string problem;
    const std::vector<std::string> files = CollectBatchFiles(names, problem);
    if (!problem.empty() || files.empty()) {
        err << (problem.empty() ? std::string("no data files found") : problem) << '\n';
        return ExitUsage;
    }
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error) {
        err << "Folder can not be made: " << outDir << " (" << error.message() << ")\n";
        return ExitReportFailed;
    }
    BatchOptions options;
    options.OutDir = outDir;
    options.Threads = jobs;
    options.DecimalSeparator = separator;
    // A progress bar only where someone watches it.
    if (&err == &std::cerr && ::isatty(STDERR_FILENO) != 0) options.Progress = &err;
    const std::vector<BatchEntry> entries = RunBatch(files, options);

    const std::string summary = (std::filesystem::path(outDir) / "summary.csv").string();
    std::size_t failed = 0;
    for (const auto& e : entries) failed += e.Finished() ? 0u : 1u;
    out << entries.size() - failed << " of " << entries.size()
        << " data files finished; summary: " << AbsolutePath(summary) << '\n';
    if (!WriteTextFile(summary, BatchSummaryCsv(entries))) {
        err << "File can not be written: " << summary << '\n';
        return ExitReportFailed;
    }
    return failed == 0 ? ExitDone : ExitBatchFailures;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    return RunCommandLine(argc, argv, std::cout, std::cerr);
}

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{Description, "corvalith-cli"};
    std::string dataFile;
    std::string reportName = "result.txt";
    std::string separatorText;
    ExtraOutputs extra;
    bool accuracy = false;
    app.add_option("DATAFILE", dataFile,
                   "17-line input data file (key = value lines); lines 14 to 16 are ignored, as "
                   "the window ignores them")
        ->type_name("DATAFILE");
    app.add_option("-o,--output", reportName, "report file to write")
        ->type_name("REPORT")
        ->capture_default_str();
    AddSeparatorOption(app, separatorText);
    app.add_flag("--accuracy", accuracy,
                 "also iterate the same network to a settlement tolerance of 1e-10 and print how "
                 "far the report's flow deviations, lip openings and retention times lie from it");
    app.add_option("--json", extra.Json,
                   "also write every input, derived value and array, before adjustment and at "
                   "the end, as JSON (docs/json-schema.md)")
        ->type_name("FILE");
    app.add_option("--csv", extra.Csv,
                   "also write one CSV row per segment: position, lip opening, outflow, flow "
                   "deviation, retention time, the four pressures before and after adjustment")
        ->type_name("FILE");
    app.add_option("--plot", extra.Plot,
                   "also draw the charts of the report into an SVG or PNG file (A4 landscape)")
        ->type_name("FILE.svg|FILE.png")
        ->check([](const std::string& s) {
            return IsPlotFileName(s) ? std::string() : std::string("must end in .svg or .png");
        });
    app.footer(Footer);

    CLI::App* batch = app.add_subcommand(
        "batch", "calculate many data files on all cores: one report each and a summary.csv");
    std::vector<std::string> batchNames;
    std::string outDir;
    unsigned jobs = 0;
    std::string batchSeparator;
    batch->add_option("FILES", batchNames, "data files, or folders whose *.txt files are taken")
        ->type_name("FILE|DIR")
        ->required();
    batch->add_option("--out", outDir, "folder for the reports and summary.csv (made if needed)")
        ->type_name("DIR")
        ->required();
    batch->add_option("-j,--jobs", jobs, "threads to use (default: one per core)")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u));
    AddSeparatorOption(*batch, batchSeparator);
    batch->footer(
        "\nReports are named after the data files (die.dat.txt and die.txt give\n"
        "die.report.txt). summary.csv has one row per file: file, report, outcome, message,\n"
        "total_pressure, pressure_unit, uniformity_before, max_abs_deviation_after,\n"
        "min_lip_opening_cm, max_lip_opening_cm. A progress bar is drawn on standard error\n"
        "when it is a terminal. Exit code 0 when every file finished, 5 when any did not.");

    CLI::App* templ = app.add_subcommand(
        "template", "print a data file of the window's defaults, labels as keys (CR LF)");
    std::string templateSeparator;
    AddSeparatorOption(*templ, templateSeparator);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? ExitDone : ExitUsage;
    }

    if (*templ) {
        out << DataFileText(DefaultInputFields(SeparatorFrom(templateSeparator)));
        out.flush();
        return out ? ExitDone : ExitReportFailed;
    }
    if (*batch)
        return RunBatchCommand(batchNames, outDir, jobs, SeparatorFrom(batchSeparator), out, err);

    StreamMessages messages(err);
    const RunOutcome run =
        CalculateFile(dataFile, SeparatorFrom(separatorText), reportName, messages);
    if (run.ExitCode != ExitDone) {
        if (extra.Any())
            err << "No --json, --csv or --plot output: the calculation did not finish.\n";
        return run.ExitCode;
    }
    const CalculationRecord& record = run.Record;
    PrintSummary(out, reportName, record.Result);
    std::optional<AccuracyReport> measured;
    if (accuracy) {
        measured = MeasureAccuracy(record.Input, record.FirstSettlement, record.End);
        PrintAccuracy(out, record.Result, *measured);
    }
    if (extra.Any() && !WriteExtraOutputs(extra, run, measured ? &*measured : nullptr, err))
        return ExitReportFailed;
    return ExitDone;
}

}  // namespace corvalith
