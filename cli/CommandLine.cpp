#include "cli/CommandLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Batch.h"
#include "cli/BoltsCommand.h"
#include "cli/DesignCommand.h"
#include "cli/FileCalculation.h"
#include "cli/FitPlot.h"
#include "cli/FluidOptions.h"
#include "cli/PlotProgram.h"
#include "cli/ResultsExport.h"
#include "cli/ThermalOptions.h"
#include "cli/ZonesCommand.h"
#include "corvalith/Version.h"
#include "datafile/DataFile.h"
#include "fluid/FluidFields.h"
#include "fluid/Melt.h"
#include "fluid/MeltFit.h"
#include "fluid/PowerLawFit.h"
#include "report/ReportSections.h"
#include "report/ReportStore.h"
#include "run/Plausibility.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

constexpr const char* Description =
    "Corvalith: flow of a polymer melt through a T-die, calculated headless.\n"
    "Without DATAFILE the window's default die is calculated (viscosity in Pa.s).\n"
    "\n"
    "  corvalith-cli [DATAFILE] [-o REPORT] [--accuracy] [--converged] [--json FILE]\n"
    "                [--csv FILE] [--plot FILE.svg|FILE.png]\n"
    "                [--material NAME [--temperature T]] [--viscosity V] [--shear-rate G]\n"
    "                [--flow-index N] [--fluid-from-file] [--materials FILE]\n"
    "                [--melt-temperature T (--wall-temperature T | --zones FILE.csv |\n"
    "                 --adiabatic) [--density D] [--heat-capacity C] [--conductivity K]\n"
    "                 [--thermal]]\n"
    "  corvalith-cli batch FILES...|DIR --out DIR [-j N] [--converged] [fluid options]\n"
    "  corvalith-cli materials [--materials FILE]\n"
    "  corvalith-cli fit-fluid FILE.csv [--model MODEL] [--name NAME] [--shear-rate G]\n"
    "                [--range LOW:HIGH] [--plot FILE.svg|FILE.png]\n"
    "  corvalith-cli bolts [DATAFILE] --pitch MM --first MM --lead MM [options]\n"
    "  corvalith-cli template > die.txt\n"
    "  corvalith-cli design [DATAFILE] [options]\n"
    "  corvalith-cli zones [DATAFILE] --material NAME --melt-temperature T [options]";

constexpr const char* Footer = R"(
"corvalith-cli batch --help" tells more about batches, "corvalith-cli bolts --help"
about the lip-bolt schedule.
--json, --csv and --plot are written only when the calculation finishes.
--plot runs corvalith-plot (built with the window) from this program's folder;
it reads the report back and draws lip opening, segment outflow, pressures and
retention time along the die, as the report viewer of the window does.

The fluid options take numbers with a decimal point whatever the separator;
they are checked (greater than zero, flow index in (0, 1.5]) before anything is
written. --material with --temperature shifts the material's viscosity by its
own law; "corvalith-cli materials" lists the materials, "corvalith-cli
fit-fluid" makes one from a measured viscosity curve (see README.md).
--converged writes the report from the network iterated to a settlement
tolerance of 1e-10 (the one --accuracy compares with) instead of 0.001.

Exit codes:
  0   the calculation finished and the report is complete
  1   input refused: a division count outside 10 to 100 or not a whole number,
      a field that is not a number, a data file that cannot be used, or a
      fluid option, material or viscosity curve that cannot be used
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

// The name of the locale that setlocale(LC_NUMERIC, "") would load.
std::string_view NumericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// The decimal symbol of the user's regional settings, "." when they give
// none or one other than "." and ",".
char RegionalDecimalSeparator() {
    // The C locale and its variants (C.UTF-8) write a point: loading one costs
    // a tenth of a calculation.
    const std::string_view name = NumericLocaleName();
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return '.';
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const char* point = std::localeconv()->decimal_point;
        if (point != nullptr && DecimalSeparatorProblem(point).empty()) separator = point[0];
    }
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}

CLI::Option* AddSeparatorOption(CLI::App& app, std::string& separatorText) {
    return app
        .add_option(
            "--decimal-separator", separatorText,
            "decimal separator of the fields and the report, . or , (default: from LC_NUMERIC)")
        ->type_name("C")
        ->check([](const std::string& s) { return DecimalSeparatorProblem(s); });
}

char SeparatorFrom(const std::string& separatorText) {
    return separatorText.empty() ? RegionalDecimalSeparator() : separatorText[0];
}

std::string AbsolutePath(const std::string& name) {
    std::error_code ignored;
    const auto path = std::filesystem::absolute(name, ignored);
    return path.empty() ? name : path.string();
}

void PrintWallShearRates(std::ostream& out, const CalculationRecord& record) {
    if (!record.WallShearRates) return;
    std::string text = WallShearRateText(*record.WallShearRates);
    text[0] = 'T';
    out << text << '\n';
}

void PrintWarnings(std::ostream& err, const CalculationRecord& record) {
    for (const std::string& warning : record.Warnings) err << "Warning: " << warning << '\n';
}

void PrintSummary(std::ostream& out, const std::string& reportName, const CalculationRecord& record,
                  const CalculationChoices& choices, bool thermalTable = false) {
    const CalculationResult& result = record.Result;
    if (reportName == StandardStreamName) {
        out << "Report: standard output\n";
    } else {
        out << "Report: " << AbsolutePath(reportName) << '\n';
    }
    if (record.Thermal) return PrintThermalSummary(out, record, choices.Thermal && thermalTable);
    const FluidSelection& melt = choices.Fluid;
    if (melt.Model) {
        out << "Fluid: " << MeltParameters(*melt.Model) << " (material " << melt.Material;
        if (melt.Temperature) out << " at " << *melt.Temperature << " \u00b0C";
        out << ")\n";
        out << "Converged: the network solved by Newton to a relative change of 1e-10\n";
        out << "Before adjustment (network settled after " << result.FirstSettlementSweeps
            << " Newton steps):\n";
        for (const auto& line : result.SummaryBefore) out << line << '\n';
        out << "After adjustment (" << result.AdjustmentPasses
            << (result.AdjustmentPasses == 1 ? " pass):\n" : " passes):\n");
        for (const auto& line : result.SummaryAfter) out << line << '\n';
        PrintWallShearRates(out, record);
        return;
    }
    if (choices.Fluid.Any()) {
        const FieldTexts& f = record.Input.Fields;
        out << "Fluid: " << f[ViscosityField]
            << (record.Input.ViscosityUnitIndex == UnitPaSec ? " Pa.s" : " gf.s/cm2") << " at "
            << f[ShearRateField] << " 1/s, flow index " << f[FlowIndexField];
        const FluidSelection& chosen = choices.Fluid;
        if (!chosen.Material.empty()) {
            out << " (material " << chosen.Material;
            if (chosen.Temperature) out << " at " << *chosen.Temperature << " \u00b0C";
            out << ')';
        } else if (chosen.FromFile) {
            out << " (from the data file)";
        }
        out << '\n';
    }
    if (choices.Converged) {
        out << "Converged: every settlement iterated to a relative change of 1e-10 "
               "(the window settles at 0.001)\n";
    }
    out << "Before adjustment (first settlement after " << result.FirstSettlementSweeps
        << (result.FirstSettlementSweeps == 1 ? " sweep):\n" : " sweeps):\n");
    for (const auto& line : result.SummaryBefore) out << line << '\n';
    out << "After adjustment (" << result.AdjustmentPasses
        << (result.AdjustmentPasses == 1 ? " pass, " : " passes, ") << result.Sweeps
        << (result.Sweeps == 1 ? " sweep in all):\n" : " sweeps in all):\n");
    for (const auto& line : result.SummaryAfter) out << line << '\n';
    PrintWallShearRates(out, record);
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

// False when the file cannot be opened (a FIFO without a reader among them:
// opening never waits) or written.
bool WriteTextFile(const std::string& path, std::string_view text) {
    const int fd = OpenWithoutWaiting(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return ::close(fd) == 0;
}

struct ExtraOutputs {
    std::string Json;
    std::string Csv;
    std::string Plot;
    bool Any() const { return !Json.empty() || !Csv.empty() || !Plot.empty(); }
};

// The files asked for besides the report, "-" to `out`; false when one could
// not be written.
bool WriteExtraOutputs(const ExtraOutputs& extra, const RunOutcome& run,
                       const AccuracyReport* accuracy, std::ostream& out, std::ostream& err) {
    bool written = true;
    const auto write = [&](const std::string& path, const std::string& text) {
        if (path == StandardStreamName) {
            out << text;
            out.flush();
            if (out) return;
            err << "Standard output can not be written\n";
            written = false;
            return;
        }
        if (path.empty() || WriteTextFile(path, text)) return;
        err << "File can not be written: " << path << '\n';
        written = false;
    };
    if (!extra.Json.empty()) write(extra.Json, ResultsJson(run.Record, accuracy));
    write(extra.Csv, ResultsCsv(run.Record));
    if (!extra.Plot.empty()) {
        std::string problem;
        const std::string report = AbsolutePath(run.Record.Input.ResultFileName);
        if (run.Record.Thermal ? !DrawThermalPlot(run.Record, report, extra.Plot, problem)
                               : !RunPlotProgram(report, extra.Plot, problem)) {
            err << "Chart not drawn: " << problem << '\n';
            written = false;
        }
    }
    return written;
}

int RunBatchCommand(const std::vector<std::string>& names, const std::string& outDir, unsigned jobs,
                    char separator, const CalculationChoices& choices, std::ostream& out,
                    std::ostream& err) {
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
    options.Choices = choices;
    // A progress bar only where someone watches it.
    if (&err == &std::cerr && ::isatty(STDERR_FILENO) != 0) options.Progress = &err;
    const std::vector<BatchEntry> entries = RunBatch(files, options);

    const std::string summary = (std::filesystem::path(outDir) / "summary.csv").string();
    std::size_t failed = 0;
    for (const auto& e : entries) failed += e.Finished() ? 0u : 1u;
    for (const auto& e : entries) {
        for (const std::string& warning : e.Warnings)
            err << "Warning: " << e.File << ": " << warning << '\n';
    }
    out << entries.size() - failed << " of " << entries.size()
        << " data files finished; summary: " << AbsolutePath(summary) << '\n';
    if (!WriteTextFile(summary, BatchSummaryCsv(entries))) {
        err << "File can not be written: " << summary << '\n';
        return ExitReportFailed;
    }
    return failed == 0 ? ExitDone : ExitBatchFailures;
}

// What takes a power-law melt only so far refuses a material of another
// model by name, rather than calculate the default fluid in its place.
bool RefusedMelt(const FluidSelection& fluid, MeltUse use, std::ostream& err) {
    const std::string refusal = MeltRefusal(fluid, use);
    if (refusal.empty()) return false;
    err << refusal << '\n';
    return true;
}

// The options' fluid, or the message that refuses it (on `err`).
std::optional<FluidSelection> SelectedFluid(const FluidOptionTexts& texts, std::ostream& err) {
    std::vector<Material> materials = BuiltInMaterials();
    if (!texts.Material.empty()) {
        std::string problem;
        materials = LoadMaterials(texts.MaterialsFile, problem);
        if (!problem.empty()) err << "Materials file not used: " << problem << '\n';
    }
    try {
        return SelectFluid(texts, materials);
    } catch (const FluidError& e) {
        err << e.what() << '\n';
        return std::nullopt;
    }
}

int ListMaterials(const std::string& materialsFile, std::ostream& out, std::ostream& err) {
    std::string problem;
    const std::vector<Material> materials = LoadMaterials(materialsFile, problem);
    for (const Material& m : materials) out << MaterialLine(m) << '\n';
    if (problem.empty()) return ExitDone;
    err << "Materials file not used: " << problem << '\n';
    return ExitInputRefused;
}

struct FitRequest {
    std::string File;
    std::string Name;
    std::string ShearRate;
    std::string Range;
    std::string Model;
    std::string Plot;
};

// --plot: the fitted curve over the rows used; exit 3 when it is not drawn.
int PlotFit(const FitRequest& request, const std::vector<ViscosityPoint>& points,
            const FitOptions& options, const Material& entry, bool shifts, std::ostream& out,
            std::ostream& err) {
    if (request.Plot.empty()) return ExitDone;
    const std::string title = "Viscosity curve fitted to " +
                              std::filesystem::path(request.File).filename().string() + "  -  " +
                              (entry.Model ? ModelName(*entry.Model) : "power-law");
    std::string problem;
    if (!DrawFitPlot(FitPlotJson(RowsToFit(points, options), entry, shifts, title), request.Plot,
                     problem)) {
        err << "Chart not drawn: " << problem << '\n';
        return ExitReportFailed;
    }
    out << "Chart: " << AbsolutePath(request.Plot) << '\n';
    return ExitDone;
}

std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// "LOW:HIGH" into the fit's range; throws FluidError naming --range.
void ReadRange(const std::string& text, FitOptions& options) {
    const auto colon = text.find(':');
    const auto bound = [&](const std::string& part) {
        try {
            const double value = TextToReal(part, '.');
            if (value > 0.0 && std::isfinite(value)) return value;
        } catch (const ArithmeticFault&) {
            throw FluidError("--range: " + std::string(BeyondDoubleRange) + " (" + text +
                             " given)");
        } catch (const CalculationError&) {
        }
        throw FluidError("--range: \"" + text + "\" must be LOW:HIGH, two shear rates above zero");
    };
    if (colon == std::string::npos) bound("");
    options.LowShearRate = bound(text.substr(0, colon));
    options.HighShearRate = bound(text.substr(colon + 1));
    if (*options.LowShearRate > *options.HighShearRate)
        throw FluidError("--range: LOW must not exceed HIGH (" + text + " given)");
}

// Prints the fitted parameters with their standard errors and the entry.
int FitOtherModel(const FitRequest& request, FitModel model, std::ostream& out, std::ostream& err) {
    if (!request.ShearRate.empty())
        throw FluidError("--shear-rate: only a power law has a standard shear rate");
    FitOptions options;
    if (!request.Range.empty()) ReadRange(request.Range, options);
    const std::vector<ViscosityPoint> points = ReadViscosityCsv(request.File);
    const MeltFitResult fit = [&] {
        try {
            return FitMelt(points, model, options);
        } catch (const FluidError& e) {
            throw FluidError(request.File + ": " + e.what());
        }
    }();
    const std::string name =
        request.Name.empty() ? std::filesystem::path(request.File).stem().string() : request.Name;
    const std::string fileName = std::filesystem::path(request.File).filename().string();
    const Material entry =
        FittedMaterial(fit, name, "fitted by corvalith-cli fit-fluid to " + fileName);

    out << "Fitted a " << FitModelName(model) << " melt to " << fit.RowsUsed << " of "
        << points.size() << " rows of " << AbsolutePath(request.File);
    if (fit.Temperatures > 0)
        out << " (" << fit.Temperatures
            << (fit.Temperatures == 1 ? " temperature)" : " temperatures)");
    out << '\n';
    if (fit.ReferenceTemperature)
        out << "Reference temperature: " << Figure(*fit.ReferenceTemperature) << " \u00b0C\n";
    for (const FittedParameter& p : fit.Parameters) {
        // Activation energy in kJ/mol as the power-law fit prints it.
        const double scale = p.Unit == "J/mol" ? 1000.0 : 1.0;
        const std::string unit = p.Unit == "J/mol" ? "kJ/mol" : p.Unit;
        out << p.Label << ": " << Figure(p.Value / scale) << " \u00b1 "
            << Figure(p.StandardError / scale) << (unit.empty() ? "" : " ") << unit << '\n';
    }
    if (!fit.ActivationEnergy)
        out << "Activation energy: not determined (rows at one temperature or none)\n";
    out << "Largest relative error: " << Fixed(fit.LargestRelativeError * 100.0, 2) << " %\n";
    out << "Materials entry:\n" << MaterialJson(entry) << '\n';
    for (const std::string& warning : fit.Warnings) err << "Warning: " << warning << '\n';
    return PlotFit(request, points, options, entry, fit.ActivationEnergy.has_value(), out, err);
}

int FitFluid(const FitRequest& request, std::ostream& out, std::ostream& err) {
    try {
        if (request.Model == "cross") return FitOtherModel(request, FitModel::Cross, out, err);
        if (request.Model == "carreau-yasuda")
            return FitOtherModel(request, FitModel::CarreauYasuda, out, err);
        if (!request.Model.empty() && request.Model != "power-law")
            throw FluidError("--model: \"" + request.Model +
                             "\" must be power-law, cross or carreau-yasuda");
        FitOptions options;
        if (!request.ShearRate.empty()) {
            double rate = 0.0;
            try {
                rate = TextToReal(request.ShearRate, '.');
            } catch (const ArithmeticFault&) {
                throw FluidError("--shear-rate: " + std::string(BeyondDoubleRange) + " (" +
                                 request.ShearRate + " given)");
            } catch (const CalculationError&) {
                throw FluidError("--shear-rate: \"" + request.ShearRate + "\" is not a number");
            }
            if (!ShearRateProblem(rate).empty())
                throw FluidError("--shear-rate: " + ShearRateProblem(rate));
            options.StandardShearRate = rate;
        }
        if (!request.Range.empty()) ReadRange(request.Range, options);
        const std::vector<ViscosityPoint> points = ReadViscosityCsv(request.File);
        const PowerLawFitResult fit = FitPowerLaw(points, options);
        const std::string name = request.Name.empty()
                                     ? std::filesystem::path(request.File).stem().string()
                                     : request.Name;
        const std::string fileName = std::filesystem::path(request.File).filename().string();
        const Material entry =
            FittedMaterial(fit, name, "fitted by corvalith-cli fit-fluid to " + fileName);

        out << "Fitted to " << fit.RowsUsed << " of " << points.size() << " rows of "
            << AbsolutePath(request.File);
        if (fit.Temperatures > 0)
            out << " (" << fit.Temperatures
                << (fit.Temperatures == 1 ? " temperature)" : " temperatures)");
        out << '\n';
        out << "Standard viscosity: " << Figure(fit.Fluid.StandardViscosity) << " Pa.s at "
            << Figure(fit.Fluid.StandardShearRate) << " 1/s";
        if (fit.ReferenceTemperature)
            out << " and " << Figure(*fit.ReferenceTemperature) << " \u00b0C";
        out << '\n';
        out << "Flow index: " << Figure(fit.Fluid.FlowIndex) << '\n';
        if (fit.ActivationEnergy) {
            out << "Activation energy: " << Figure(*fit.ActivationEnergy / 1000.0) << " kJ/mol\n";
        } else {
            out << "Activation energy: not determined (rows at one temperature or none)\n";
        }
        out << "Largest relative error: " << Fixed(fit.LargestRelativeError * 100.0, 2) << " %\n";
        out << "Materials entry:\n" << MaterialJson(entry) << '\n';
        for (const std::string& warning : fit.Warnings) err << "Warning: " << warning << '\n';
        return PlotFit(request, points, options, entry, fit.ActivationEnergy.has_value(), out, err);
    } catch (const FluidError& e) {
        err << e.what() << '\n';
        return ExitInputRefused;
    }
}

// Whether the arguments gave this command; nullptr is one they did not name.
bool Chosen(const CLI::App* command) { return command != nullptr && command->parsed(); }

}  // namespace

int RunCommandLine(int argc, char** argv) {
    return RunCommandLine(argc, argv, std::cout, std::cerr);
}

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{Description, "corvalith-cli"};
    const auto given = [argc, argv](const char* argument) {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], argument) == 0) return true;
        }
        return false;
    };
    const bool helpAsked = given("-h") || given("--help");
    // Like the commands below, only where the arguments ask for it or for help.
    if (helpAsked || given("--version"))
        app.set_version_flag("--version", std::string("corvalith-cli ") + Version);
    std::string dataFile;
    std::string reportName = "result.txt";
    std::string separatorText;
    ExtraOutputs extra;
    bool accuracy = false;
    app.add_option("DATAFILE", dataFile,
                   "17-line input data file (key = value lines); lines 14 to 16 are ignored, as "
                   "the window ignores them, unless --fluid-from-file; - reads standard input")
        ->type_name("DATAFILE");
    app.add_option("-o,--output", reportName,
                   "report file to write; - writes it to standard output (the summary then goes "
                   "to standard error)")
        ->type_name("REPORT")
        ->capture_default_str();
    AddSeparatorOption(app, separatorText);
    app.add_flag("--accuracy", accuracy,
                 "also iterate the same network to a settlement tolerance of 1e-10 and print how "
                 "far the report's flow deviations, lip openings and retention times lie from it");
    app.add_option("--json", extra.Json,
                   "also write every input, derived value and array, before adjustment and at "
                   "the end, as JSON (docs/json-schema.md); - writes it to standard output")
        ->type_name("FILE");
    app.add_option("--csv", extra.Csv,
                   "also write one CSV row per segment: position, lip opening, outflow, flow "
                   "deviation, retention time, the four pressures before and after adjustment; "
                   "- writes it to standard output")
        ->type_name("FILE");
    app.add_option("--plot", extra.Plot,
                   "also draw the charts of the report into an SVG or PNG file (A4 landscape)")
        ->type_name("FILE.svg|FILE.png")
        ->check([](const std::string& s) {
            return IsPlotFileName(s) ? std::string() : std::string("must end in .svg or .png");
        });
    bool converged = false;
    app.add_flag("--converged", converged,
                 "write the report, summary and outputs from the network iterated to a "
                 "settlement tolerance of 1e-10, as --accuracy does, instead of 0.001");
    FluidOptionTexts fluidTexts;
    AddFluidOptions(app, fluidTexts);
    ThermalOptionTexts thermalTexts;
    // Building these options cost a plain calculation a sixth of its instructions.
    if (helpAsked || std::any_of(argv + 1, argv + argc, NamesThermalOption))
        AddThermalOptions(app, thermalTexts);
    app.footer(Footer);

    // Only the command the arguments name gets its options: building every
    // option tree cost a plain calculation more than the calculation itself.
    // A command is added when the arguments name it (returned, for its
    // options) or ask for the help that lists every command; nullptr when it
    // is not given.
    const auto listed = [&](const char* name, const auto& add) -> CLI::App* {
        if (!given(name) && !helpAsked) return nullptr;
        CLI::App* added = add();
        return given(name) ? added : nullptr;
    };

    CLI::App* batch = listed("batch", [&] {
        return app.add_subcommand(
            "batch", "calculate many data files on all cores: one report each and a summary.csv");
    });
    std::vector<std::string> batchNames;
    std::string outDir;
    unsigned jobs = 0;
    std::string batchSeparator;
    bool batchConverged = false;
    FluidOptionTexts batchFluidTexts;
    ThermalOptionTexts batchThermalTexts;
    if (batch != nullptr) {
        batch->add_option("FILES", batchNames, "data files, or folders whose *.txt files are taken")
            ->type_name("FILE|DIR")
            ->required();
        batch
            ->add_option("--out", outDir, "folder for the reports and summary.csv (made if needed)")
            ->type_name("DIR")
            ->required();
        batch->add_option("-j,--jobs", jobs, "threads to use (default: one per core)")
            ->type_name("N")
            ->check(CLI::Range(1u, 1024u));
        AddSeparatorOption(*batch, batchSeparator);
        batch->add_flag(
            "--converged", batchConverged,
            "every report from the network iterated to a settlement tolerance of 1e-10");
        AddFluidOptions(*batch, batchFluidTexts);
        AddThermalOptions(*batch, batchThermalTexts, false);
        batch->footer(
            "\nReports are named after the data files (die.dat.txt and die.txt give\n"
            "die.report.txt). summary.csv has one row per file: file, report, outcome, message,\n"
            "total_pressure, pressure_unit, uniformity_before, max_abs_deviation_after,\n"
            "min_lip_opening_cm, max_lip_opening_cm. A progress bar is drawn on standard error\n"
            "when it is a terminal. Exit code 0 when every file finished, 5 when any did not.");
    }

    CLI::App* templ = listed("template", [&] {
        return app.add_subcommand(
            "template", "print a data file of the window's defaults, labels as keys (CR LF)");
    });
    std::string templateSeparator;
    if (templ != nullptr) AddSeparatorOption(*templ, templateSeparator);

    CLI::App* materialsCommand = listed("materials", [&] {
        return app.add_subcommand(
            "materials", "list the materials, built-in and from the materials file, one line each");
    });
    std::string listedMaterialsFile;
    if (materialsCommand != nullptr) {
        materialsCommand
            ->add_option("--materials", listedMaterialsFile,
                         "materials file laid over the built-in materials (default: "
                         "$XDG_CONFIG_HOME/corvalith/materials.json)")
            ->type_name("FILE");
        materialsCommand->footer(
            "\nExit code 1 when the materials file cannot be used; the built-in materials are\n"
            "listed all the same.");
    }

    CLI::App* fit = listed("fit-fluid", [&] {
        return app.add_subcommand(
            "fit-fluid",
            "fit a power law to a measured viscosity curve and print a materials entry");
    });
    FitRequest fitRequest;
    if (fit != nullptr) {
        fit->add_option("FILE", fitRequest.File,
                        "CSV rows: shear rate (1/s), viscosity (Pa.s)[, temperature (\u00b0C)]")
            ->type_name("FILE.csv")
            ->required();
        fit->add_option("--name", fitRequest.Name, "name of the entry (default: the file's stem)")
            ->type_name("NAME");
        fit->add_option("--shear-rate", fitRequest.ShearRate,
                        "standard shear rate of the entry (default: the geometric middle of the "
                        "rows' shear rates)")
            ->type_name("G");
        fit->add_option("--range", fitRequest.Range, "fit only rows with LOW <= shear rate <= HIGH")
            ->type_name("LOW:HIGH");
        fit->add_option("--model", fitRequest.Model,
                        "viscosity law to fit: power-law (default), cross or carreau-yasuda")
            ->type_name("MODEL");
        fit->add_option("--plot", fitRequest.Plot,
                        "also draw the fitted curve over the rows (log-log, one curve per "
                        "temperature)")
            ->type_name("FILE.svg|FILE.png")
            ->check([](const std::string& s) {
                return IsPlotFileName(s) ? std::string() : std::string("must end in .svg or .png");
            });
        fit->footer(
            "\nThe fit is least squares of ln(viscosity) against ln(shear rate); rows at two or\n"
            "more temperatures also give the activation energy (time-temperature\n"
            "superposition, reference: the middle temperature). Separators: comma, semicolon\n"
            "or tab; a first line that is not numbers is a header; # starts a comment line.\n"
            "--model cross or carreau-yasuda fits ln(viscosity) by Levenberg-Marquardt and\n"
            "prints each parameter with its standard error; Carreau-Yasuda keeps its\n"
            "infinite-shear viscosity at 0.");
    }

    DesignCommandOptions designOptions;
    CLI::App* design = listed("design", [&] { return AddDesignCommand(app); });
    ThermalOptionTexts designThermalTexts;
    if (design != nullptr) {
        // First: a hidden group last would leave a blank line at the end of --help.
        AddRefusedThermalOptions(*design, designThermalTexts);
        AddDesignOptions(*design, designOptions);
    }

    BoltsOptions boltsOptions;
    CLI::App* bolts = listed("bolts", [&] { return AddBoltsCommand(app); });
    FluidOptionTexts boltsFluidTexts;
    ThermalOptionTexts boltsThermalTexts;
    if (bolts != nullptr) {
        AddBoltsOptions(*bolts, boltsOptions);
        AddSeparatorOption(*bolts, boltsOptions.SeparatorText);
        AddFluidOptions(*bolts, boltsFluidTexts);
        AddThermalOptions(*bolts, boltsThermalTexts, false);
    }

    ZonesCommandOptions zonesOptions;
    CLI::App* zonesCommand = listed("zones", [&] { return AddZonesCommand(app); });
    if (zonesCommand != nullptr) {
        AddZonesOptions(*zonesCommand, zonesOptions);
        AddSeparatorOption(*zonesCommand, zonesOptions.SeparatorText);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? ExitDone : ExitUsage;
    }

    // The calculation's options before a command's name would be lost on it;
    // only the materials file is the same for "materials".
    const std::vector<CLI::App*> commands = app.get_subcommands();
    if (!commands.empty()) {
        const CLI::App& command = *commands.front();
        for (const CLI::Option* option : app.get_options()) {
            if (option->count() == 0) continue;
            if (&command == materialsCommand && option->check_lname("materials")) {
                if (listedMaterialsFile.empty()) {
                    listedMaterialsFile = fluidTexts.MaterialsFile;
                } else if (listedMaterialsFile != fluidTexts.MaterialsFile) {
                    err << "--materials: two files given (" << fluidTexts.MaterialsFile << ", "
                        << listedMaterialsFile << ")\n";
                    return ExitUsage;
                }
                continue;
            }
            err << option->get_name() << " before \"" << command.get_name()
                << "\" would be ignored: the options of " << command.get_name()
                << " come after its name\n";
            return ExitUsage;
        }
    }

    if (Chosen(templ)) {
        out << DataFileText(DefaultInputFields(SeparatorFrom(templateSeparator)));
        out.flush();
        return out ? ExitDone : ExitReportFailed;
    }
    if (Chosen(design)) {
        if (const std::string refused = RefusedThermalText("design", designThermalTexts);
            !refused.empty()) {
            err << refused << '\n';
            return ExitUsage;
        }
        if (designOptions.Fluid.FromFile && designOptions.DataFile.empty()) {
            err << "--fluid-from-file: no DATAFILE given to take the fluid from\n";
            return ExitUsage;
        }
        const auto fluid = SelectedFluid(designOptions.Fluid, err);
        if (!fluid) return ExitInputRefused;
        return RunDesignCommand(designOptions, *fluid, SeparatorFrom(designOptions.SeparatorText),
                                out, err);
    }
    if (Chosen(materialsCommand)) return ListMaterials(listedMaterialsFile, out, err);
    if (Chosen(zonesCommand))
        return RunZonesCommand(zonesOptions, SeparatorFrom(zonesOptions.SeparatorText), out, err);
    if (Chosen(fit)) return FitFluid(fitRequest, out, err);
    if (Chosen(batch)) {
        CalculationChoices choices;
        if (batchThermalTexts.Any()) {
            try {
                choices.Thermal = SelectThermal(batchThermalTexts, batchFluidTexts);
            } catch (const std::runtime_error& e) {
                err << e.what() << '\n';
                return ExitInputRefused;
            }
        }
        const auto fluid = SelectedFluid(batchFluidTexts, err);
        if (!fluid) return ExitInputRefused;
        choices.Fluid = *fluid;
        choices.Converged = batchConverged;
        return RunBatchCommand(batchNames, outDir, jobs, SeparatorFrom(batchSeparator), choices,
                               out, err);
    }

    if (Chosen(bolts)) {
        if (boltsFluidTexts.FromFile && boltsOptions.DataFile.empty()) {
            err << "--fluid-from-file: no DATAFILE given to take the fluid from\n";
            return ExitUsage;
        }
        CalculationChoices choices;
        if (boltsThermalTexts.Any()) {
            try {
                choices.Thermal = SelectThermal(boltsThermalTexts, boltsFluidTexts);
            } catch (const std::runtime_error& e) {
                err << e.what() << '\n';
                return ExitInputRefused;
            }
        }
        const auto fluid = SelectedFluid(boltsFluidTexts, err);
        if (!fluid) return ExitInputRefused;
        choices.Fluid = *fluid;
        choices.Converged = !boltsOptions.ClassicTargets;
        return RunBoltsCommand(boltsOptions, SeparatorFrom(boltsOptions.SeparatorText), choices,
                               out, err);
    }

    // --plot draws from the report file, which "-o -" does not leave.
    if (reportName == StandardStreamName && !extra.Plot.empty()) {
        err << "--plot needs a report file; -o - writes the report to standard output only\n";
        return ExitUsage;
    }
    const int toStandardOutput = (reportName == StandardStreamName ? 1 : 0) +
                                 (extra.Json == StandardStreamName ? 1 : 0) +
                                 (extra.Csv == StandardStreamName ? 1 : 0);
    if (toStandardOutput > 1) {
        err << "Only one of -o, --json and --csv can be - (standard output)\n";
        return ExitUsage;
    }

    if (fluidTexts.FromFile && dataFile.empty()) {
        err << "--fluid-from-file: no DATAFILE given to take the fluid from\n";
        return ExitUsage;
    }
    CalculationChoices choices;
    if (thermalTexts.Any()) {
        if (accuracy) {
            err << "--accuracy: the die temperatures are calculated on the converged network "
                   "only\n";
            return ExitUsage;
        }
        try {
            choices.Thermal = SelectThermal(thermalTexts, fluidTexts);
        } catch (const std::runtime_error& e) {
            err << e.what() << '\n';
            return ExitInputRefused;
        }
    }
    const auto fluid = SelectedFluid(fluidTexts, err);
    if (!fluid) return ExitInputRefused;
    if (accuracy && RefusedMelt(*fluid, MeltUse::Accuracy, err)) return ExitInputRefused;
    choices.Fluid = *fluid;
    choices.Converged = converged;
    StreamMessages messages(err);
    const RunOutcome run =
        CalculateFile(dataFile, SeparatorFrom(separatorText), reportName, messages, choices);
    PrintWarnings(err, run.Record);
    if (run.ExitCode != ExitDone) {
        if (extra.Any())
            err << "No --json, --csv or --plot output: the calculation did not finish.\n";
        return run.ExitCode;
    }
    const CalculationRecord& record = run.Record;
    std::ostream& summary = toStandardOutput > 0 ? err : out;
    PrintSummary(summary, reportName, record, choices, thermalTexts.Table);
    // On the heap: an empty std::optional of it is zeroed, a tenth of a plain run.
    std::unique_ptr<AccuracyReport> measured;
    if (accuracy) {
        measured = std::make_unique<AccuracyReport>(
            MeasureAccuracy(record.Input, record.FirstSettlement, record.End));
        PrintAccuracy(summary, record.Result, *measured);
    }
    if (extra.Any() && !WriteExtraOutputs(extra, run, measured.get(), out, err))
        return ExitReportFailed;
    return ExitDone;
}

}  // namespace corvalith
