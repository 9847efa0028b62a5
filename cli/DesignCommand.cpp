#include "cli/DesignCommand.h"

#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/FileCalculation.h"
#include "cli/PlotProgram.h"
#include "cli/ResultsExport.h"
#include "datafile/DataFile.h"
#include "design/DesignDataFile.h"
#include "design/DesignJson.h"
#include "design/DieDesign.h"
#include "fluid/Fluid.h"
#include "run/RunDesign.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

constexpr const char* Footer = R"(
The design lets every segment out Q/N with slit(2) and the lip as the die has
them, so that the lip is left free for fine thickness control. It prints one
row per segment and checks the designed die through the forward network
iterated to convergence. Pressures are in MPa.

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

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Mpa(double gfPerCm2) { return Format("%.4f", gfPerCm2 * MpaPerGfCm2); }

const char* RuleName(ManifoldRule rule) {
    return rule == ManifoldRule::Taper ? "taper" : "constant-shear";
}
const char* PathName(ManifoldPath path) {
    return path == ManifoldPath::Straight ? "straight" : "inclined";
}

using DesignRun = DesignResults;

std::string AnchorText(const DieDesign& d) {
    if (d.Options.InletPressure)
        return "the inlet pressure " + Mpa(*d.Options.InletPressure) + " MPa";
    return "slit(1) length " +
           Format("%.4f", d.Options.Slit1End.value_or(d.Inputs.Slit1LengthEnd)) +
           " cm at the middle of the last segment";
}

std::string DesignText(const DesignRun& run) {
    const DieDesign& d = run.Design;
    std::string t;
    char line[256];
    t += "Die design: manifold " + std::string(RuleName(d.Options.Manifold)) + ", path " +
         PathName(d.Options.Path) + ", " + std::to_string(d.Segments.size()) + " segments\n";
    t += "Fluid: " + run.Fluid + "\n";
    t += "Anchored by " + AnchorText(d) + "\n";
    t += "Inlet pressure: " + Mpa(d.InletPressure) + " MPa\n";
    if (d.Options.Path == ManifoldPath::Inclined)
        t +=
            "Inclined manifold path found in " + std::to_string(d.PathIterations) + " iterations\n";
    t += "\n";
    t +=
        " Seg  Position   Radius  Slit(1)  Manifold  Manifold  Shear rate  Shear rate  Retention\n";
    t += "                                    piece  pressure    manifold     slit(1)       time\n";
    t += "          (cm)     (cm)     (cm)     (cm)     (MPa)       (1/s)       (1/s)        (s)\n";
    for (std::size_t i = 0; i < d.Segments.size(); ++i) {
        const DesignedSegment& s = d.Segments[i];
        std::snprintf(line, sizeof line,
                      "%4zu %9.4f %8.4f %8.4f %8.4f %9.4f %11.3f %11.3f %10.1f\n", i + 1,
                      s.Position, s.ManifoldRadius, s.Slit1Length, s.PieceLength,
                      s.ManifoldPressure * MpaPerGfCm2, s.ManifoldShearRate, s.Slit1ShearRate,
                      s.RetentionTime);
        t += line;
    }
    const DesignCheck& c = run.Check;
    t += "\nCheck: the designed die through the forward network (settlement tolerance 1e-10)\n";
    if (!c.Settled) {
        t += "    the network did not settle within its limits\n";
    } else {
        t += "    settled after " + std::to_string(c.Sweeps) +
             (c.Sweeps == 1 ? " sweep" : " sweeps") + "; inlet pressure " + Mpa(c.InletPressure) +
             " MPa\n";
        std::snprintf(line, sizeof line, "    largest deviation from Q/N: %.2e (segment %d)\n",
                      c.LargestDeviation, c.Segment);
        t += line;
        t += std::string("    lip adjustment still needed: ") +
             (c.LipAdjustmentNeeded ? "yes (a segment deviates by more than 1 %)" : "none") + "\n";
    }
    if (run.AsBuilt && run.AsBuilt->Settled) {
        std::snprintf(
            line, sizeof line,
            "Built as a coat hanger (the manifold's centre line along the preland's back\n"
            "edge, longer than the straight path): largest deviation %.3f %%\n",
            run.AsBuilt->LargestSpread * 100.0);
        t += line;
    }
    if (d.MeltLaw) {
        t += "\nA melt with a Newtonian plateau does not scale with the flow rate as a power law\n"
             "does: the distribution holds at the designed flow rate and temperature.\n";
    } else {
        t += "\nRobustness: largest deviation from the mean outflow of this geometry for a melt\n"
             "of another flow index (same viscosity at the standard shear rate)\n";
        t += "    flow index   largest deviation (%)\n";
        for (const RobustnessRow& r : run.Robustness) {
            if (r.Settled)
                std::snprintf(line, sizeof line, "    %10.2f   %21.3f\n", r.FlowIndex,
                              r.LargestDeviation * 100.0);
            else
                std::snprintf(line, sizeof line, "    %10.2f   %21s\n", r.FlowIndex,
                              "does not settle");
            t += line;
        }
        t += "Flow rate and viscosity level do not change a power-law die's distribution: "
             "every\npressure scales with (flow rate)^n and with the viscosity, the geometry "
             "stays.\n";
    }
    const DesignedDataFile& f = run.DataFile;
    t += "\nNearest straight tapers (least squares), as a data file gives them:\n";
    std::snprintf(line, sizeof line,
                  "    slit(1) length %.4f cm at the die inlet, %.4f cm at the die end\n",
                  f.Tapers.Slit1Inlet, f.Tapers.Slit1End);
    t += line;
    std::snprintf(line, sizeof line,
                  "    manifold radius %.4f cm at the die inlet, %.4f cm at the die end\n",
                  f.Tapers.RadiusInlet, f.Tapers.RadiusEnd);
    t += line;
    t += d.MeltLaw
             ? "The melt network before adjustment (uniformity, largest deviation):\n"
             : "The window's calculation before adjustment (uniformity, largest deviation):\n";
    std::snprintf(line, sizeof line, "    nearest straight tapers  %.4f  %6.2f %%\n",
                  f.Designed.Uniformity, f.Designed.LargestDeviation * 100.0);
    t += line;
    std::snprintf(line, sizeof line, "    the die as given         %.4f  %6.2f %%\n",
                  f.Original.Uniformity, f.Original.LargestDeviation * 100.0);
    t += line;
    if (d.Options.Path == ManifoldPath::Inclined)
        t += "    (the window's network runs the manifold straight along the die)\n";
    return t;
}

std::string DesignCsv(const DieDesign& d) {
    std::string t =
        "segment,position_cm,manifold_radius_cm,slit1_length_cm,manifold_piece_cm,"
        "manifold_pressure_mpa,manifold_shear_rate_1_s,slit1_shear_rate_1_s,retention_time_s\n";
    for (std::size_t i = 0; i < d.Segments.size(); ++i) {
        const DesignedSegment& s = d.Segments[i];
        t += std::to_string(i + 1);
        for (const double v : {s.Position, s.ManifoldRadius, s.Slit1Length, s.PieceLength,
                               s.ManifoldPressure * MpaPerGfCm2, s.ManifoldShearRate,
                               s.Slit1ShearRate, s.RetentionTime})
            t += "," + ShortestText(v);
        t += "\n";
    }
    return t;
}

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
    DesignOutcome outcome = DesignDataText(dataText, separator, runOptions, options);
    for (const std::string& message : outcome.Messages) err << message << '\n';
    if (!outcome.Results) return outcome.ExitCode;
    const DesignRun& run = *outcome.Results;

    // With the JSON or CSV on standard output, the printed design goes to
    // standard error, as the summary does for "corvalith-cli -o -".
    std::ostream& shown = toStandardOutput ? err : out;
    const std::string text = DesignText(run);
    shown << text;
    const std::string json = DesignJsonText(run);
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
    if (!o.Csv.empty()) write(o.Csv, DesignCsv(run.Design));
    write(o.DesignedDataFile, run.DataFile.Text);
    if (!o.DesignedDataFile.empty() && written)
        shown << "Data file of the nearest straight tapers: " << o.DesignedDataFile << '\n';
    if (!o.Plot.empty() && !DrawPlot(o, json, err)) written = false;
    return written ? ExitDone : ExitReportFailed;
}

}  // namespace corvalith
