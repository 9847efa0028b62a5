#include "cli/DesignCommand.h"

#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/FileCalculation.h"
#include "cli/PlotProgram.h"
#include "cli/ResultsExport.h"
#include "run/ArgumentText.h"
#include "run/DesignReport.h"
#include "run/RunDesign.h"

namespace corvalith {

namespace {

constexpr const char* Footer = R"(
The design lets every segment out Q/N with slit(2) and the lip as the die has
them, so that the lip is left free for fine thickness control. It prints one
row per segment and checks the designed die through the forward network
iterated to convergence. Pressures are in MPa. With --melt-temperature and
the walls the die is designed for its own temperatures: redesigned for the
temperatures of the die before, until the slit(1) lengths settle.

  --manifold taper           the die's manifold radii, linear inlet to end
  --manifold constant-shear  each manifold piece's wall shear stress (and so
                             rate) equal to slit(1)'s (R^3 proportional to
                             its flow)
  --path straight            each manifold piece one segment width long, as
                             in the calculation's network
  --path inclined            each piece as long as the manifold's centre line
                             runs along the preland's back edge (coat hanger)

Exit codes: 0 done, 1 input refused or no design exists (nothing written),
2 arithmetic fault, 3 a file could not be written, 64 wrong usage.)";

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

// The design's JSON for corvalith-plot: the --json file, or a temporary one.
bool DrawPlot(const DesignCommandOptions& o, const std::string& json, std::ostream& err) {
    std::string jsonPath = o.Json == StandardStreamName ? std::string() : o.Json;
    std::string temporary;
    if (jsonPath.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvalith-design-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            err << "Chart not drawn: no temporary file for the design\n";
            return false;
        }
        ::close(fd);
        temporary = jsonPath = pattern;
        if (!WriteFile(jsonPath, json)) {
            std::filesystem::remove(temporary);
            err << "Chart not drawn: the temporary file could not be written\n";
            return false;
        }
    }
    std::string problem;
    const bool drawn = RunPlotProgramWith(
        {"--design", std::filesystem::absolute(jsonPath).string(), o.Plot}, problem);
    if (!temporary.empty()) std::filesystem::remove(temporary);
    if (!drawn) err << "Chart not drawn: " << problem << '\n';
    return drawn;
}

// A number option's text is refused when it overflows a double, as a field is.
std::string WithinDoubleRange(const std::string& text) {
    try {
        TextToReal(text, '.');
    } catch (const ArithmeticFault&) {
        return BeyondDoubleRange;
    } catch (const CalculationError&) {
    }
    return {};
}

}  // namespace

CLI::App* AddDesignCommand(CLI::App& app) {
    return app.add_subcommand(
        "design", "design the slit(1) profile (and manifold) that lets every segment out Q/N");
}

void AddDesignOptions(CLI::App& command, DesignCommandOptions& o) {
    CLI::App* design = &command;
    design
        ->add_option("DATAFILE", o.DataFile, "17-line data file of the die (default: the window's)")
        ->type_name("DATAFILE");
    design->add_option("-o,--output", o.Output, "also write the printed design to this text file")
        ->type_name("FILE");
    design
        ->add_option("--json", o.Json,
                     "also write the design as JSON; - writes it to standard output (the printed "
                     "design then goes to standard error)")
        ->type_name("FILE");
    design
        ->add_option("--csv", o.Csv,
                     "also write one CSV row per segment; - writes it to standard output")
        ->type_name("FILE");
    design
        ->add_option("--plot", o.Plot,
                     "also draw the die from above, its profiles and the robustness chart")
        ->type_name("FILE.svg|FILE.png")
        ->check([](const std::string& s) {
            return IsPlotFileName(s) ? std::string() : std::string("must end in .svg or .png");
        });
    design
        ->add_option("--data-file", o.DesignedDataFile,
                     "also write the 17-line data file of the nearest straight tapers")
        ->type_name("FILE");
    design->add_option("--manifold", o.Manifold, "taper or constant-shear")
        ->check(CLI::IsMember({"taper", "constant-shear"}))
        ->capture_default_str();
    design->add_option("--path", o.Path, "straight or inclined")
        ->check(CLI::IsMember({"straight", "inclined"}))
        ->capture_default_str();
    o.Slit1EndGiven = design
                          ->add_option("--slit1-end", o.Slit1End,
                                       "slit(1) length of the last segment at its middle, cm "
                                       "(default: the die's at its end)")
                          ->check(WithinDoubleRange);
    o.InletPressureGiven = design
                               ->add_option("--inlet-pressure", o.InletPressureMpa,
                                            "anchor by the inlet pressure, MPa")
                               ->check(WithinDoubleRange)
                               ->excludes(o.Slit1EndGiven);
    o.RadiusMinGiven =
        design
            ->add_option(
                "--radius-min", o.RadiusMin,
                "constant-shear: smallest manifold radius, cm (default: 1.5 slit(1) heights)")
            ->check(WithinDoubleRange);
    o.RadiusInletGiven =
        design
            ->add_option(
                "--radius-inlet", o.RadiusInlet,
                "constant-shear: the manifold radius at the die inlet the rule is scaled to, cm")
            ->check(WithinDoubleRange);
    design
        ->add_option(
            "--decimal-separator", o.SeparatorText,
            "decimal separator of the data file's fields, . or , (default: from LC_NUMERIC)")
        ->type_name("C")
        ->check([](const std::string& s) { return DecimalSeparatorProblem(s); });
    AddFluidOptions(*design, o.Fluid);
    design->footer(Footer);
}

int RunDesignCommand(const DesignCommandOptions& o, const FluidSelection& fluid, char separator,
                     std::ostream& out, std::ostream& err) {
    DesignOptions options;
    options.Manifold = o.Manifold == "taper" ? ManifoldRule::Taper : ManifoldRule::ConstantShear;
    options.Path = o.Path == "straight" ? ManifoldPath::Straight : ManifoldPath::Inclined;
    if (o.Slit1EndGiven->count() > 0) options.Slit1End = o.Slit1End;
    if (o.InletPressureGiven->count() > 0) options.InletPressure = o.InletPressureMpa / MpaPerGfCm2;
    if (o.RadiusMinGiven->count() > 0) options.RadiusMin = o.RadiusMin;
    if (o.RadiusInletGiven->count() > 0) options.RadiusInlet = o.RadiusInlet;
    if (options.Manifold == ManifoldRule::Taper && (options.RadiusMin || options.RadiusInlet)) {
        err << "--radius-min and --radius-inlet apply to --manifold constant-shear\n";
        return ExitUsage;
    }
    const bool toStandardOutput = o.Json == StandardStreamName || o.Csv == StandardStreamName;
    if (o.Json == StandardStreamName && o.Csv == StandardStreamName) {
        err << "Only one of --json and --csv can be - (standard output)\n";
        return ExitUsage;
    }

    std::optional<std::string> dataText;
    if (!o.DataFile.empty()) {
        dataText = ReadDataText(o.DataFile);
        if (!dataText) {
            err << DataFileCanNotOpenMessage << '\n';
            return ExitInputRefused;
        }
    }
    RunOptions runOptions;
    runOptions.DataFileName = o.DataFile;
    runOptions.Fluid = fluid;
    runOptions.Thermal = o.Thermal;
    DesignOutcome outcome = DesignDataText(dataText, separator, runOptions, options);
    for (const std::string& message : outcome.Messages) err << message << '\n';
    if (!outcome.Results) return outcome.ExitCode;
    const DesignResults& run = *outcome.Results;

    // With the JSON or CSV on standard output, the printed design goes to
    // standard error, as the summary does for "corvalith-cli -o -".
    std::ostream& shown = toStandardOutput ? err : out;
    const std::string text = DesignReportText(run);
    shown << text;
    const std::string json = DesignJsonWithTemperatures(run);
    bool written = true;
    const auto write = [&](const std::string& path, const std::string& content) {
        if (path == StandardStreamName) {
            out << content;
            if (out.flush()) return;
            err << "Standard output can not be written\n";
            written = false;
            return;
        }
        if (path.empty() || WriteFile(path, content)) return;
        err << "File can not be written: " << path << '\n';
        written = false;
    };
    write(o.Output, text);
    write(o.Json, json);
    if (!o.Csv.empty())
        write(o.Csv, DesignCsvText(run.Design, run.Thermal ? &*run.Thermal : nullptr));
    write(o.DesignedDataFile, run.DataFile.Text);
    if (!o.DesignedDataFile.empty() && written)
        shown << "Data file of the nearest straight tapers: " << o.DesignedDataFile << '\n';
    if (!o.Plot.empty() && !DrawPlot(o, json, err)) written = false;
    return written ? ExitDone : ExitReportFailed;
}

}  // namespace corvalith
