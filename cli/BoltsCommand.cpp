#include "cli/BoltsCommand.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/FileCalculation.h"
#include "cli/PlotProgram.h"
#include "cli/ResultsExport.h"
#include "report/Chars.h"
#include "report/InputFile.h"
#include "run/RunBolts.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

constexpr const char* Footer = R"(
Bolt j (1, 2, ...) sits at FIRST + (j - 1) * PITCH mm from the inlet end, for
every position within the die length. The target opening at a bolt comes from
the calculation's adjusted lip openings at the segment middles, of the network
converged to 1e-10: piecewise linear between the middles (--interpolate cubic:
a monotone cubic through the same points, Fritsch-Carlson), held at the outer
values beyond the outer middles. From the turns that set the bolts to these
targets, the turns are then solved so that the network's outflow is uniform:
Newton on the turns through the converged network (its slopes as the
Jacobian), each step the fit whose largest deviation is least, keeping the
mean lip opening. The table gives the outflow the network predicts after the
turns; with bolts sparser than the segments, the lip between the bolts
(linear) sets what is left. --classic-targets: the turns that set the bolts to
the report's adjusted openings (settled to 0.001), as before; the predicted
outflow is still given. The current opening is the data file's initial lip
height at every bolt, or --current FILE.csv: rows bolt,opening_mm, one per
bolt (a header naming bolt and opening_mm or target_mm is allowed, so the CSV
of an earlier schedule can be given).

Turns = advance / (TRANSMISSION * LEAD); positive turns open the lip: turn the
bolt out. A push bolt turned in closes the lip. Turns smaller than --min-turn
are marked "leave".

Uncoupled, a bolt's advance is the change of the opening at it. With
--neighbour R1[,R2,...] a unit advance of a bolt changes the gap at its k-th
neighbour on each side by Rk; --influence FILE.csv gives a measured square
matrix instead: line i holds the gap change at bolt i per unit advance of
bolts 1, 2, ... (an advance is the gap change a bolt makes at itself, so a
matrix measured per mm of bolt travel already holds the transmission: give
--transmission 1). The advances are then solved so that every bolt gets its
target exactly; a singular matrix, one whose condition number exceeds 1000, or
one that is not diagonally dominant (a bolt moving the gap at the other bolts,
together, as much as at itself: a smooth target would ask a zigzag of turns)
is refused.

The table gives, per bolt, the gap change wanted (gap_change_um, target -
current), the bolt's own travel (travel_um, turns x lead), the turns, degrees
and direction; the CSV adds travel_um and direction after its first columns.

--sensitivity: for each bolt, the slope of every segment's outflow in % of the
mean outflow per turn out, at the adjusted openings and at constant total flow:
the derivative of the network converged to 1e-10 (one factorisation of its
band Jacobian, one solve per bolt). A slope: a full turn's effect is the
predicted outflow. Between two bolts a segment takes the linear blend of their
gap changes; beyond the outer bolts it follows the nearer one.

--measured PROFILE.csv: a gauge scanner's thickness profile, lines
position,thickness (mm from the sheet's centre line outward, um), separated by
commas, semicolons or tabs, a first line of names allowed. --full-width: the
profile crosses the whole sheet; it is folded about its middle and the halves'
largest difference is given. The die's length maps linearly onto the sheet's
half width: --sheet-width / 2, else the die length less --neck-in, else the
profile's span (its last position plus half its last spacing); --trim leaves
out the edge beads. Thickness goes as the local flow; the turns that take the
profile to flat (or to --target PROFILE.csv) are solved through the network at
the current openings, keeping the mean opening.

--bump BEFORE.csv AFTER.csv --bolt K --turns T: the profiles before and after
bolt K was turned by T give its influence column (the gap change at every bolt
per unit advance of bolt K, its own entry 1), fitted through forward runs of
the network, beside the coupling's; --influence-out FILE.csv writes the
coupling with the measured column in its place, for --influence.

The calculation's report is not written; run corvalith-cli DATAFILE for it.
Exit codes: 0 done, 1 the data file or a --current, --influence, --measured,
--target or --bump file refused, no bolt on the die or an influence matrix
that cannot be solved, 2 an arithmetic fault, 3 an output could not be
written, 4 no convergence, 64 wrong usage (an option that is not a number or
out of range).)";

// An option value that is out of range; the text names the option.
struct UsageProblem {
    std::string Text;
};

// Nothing when `s` is not a finite number; a number too large for a double is
// refused at once, naming `option`.
std::optional<double> Decimal(std::string_view s, const char* option) {
    try {
        TextToReal(s, '.');
    } catch (const ArithmeticFault&) {
        throw UsageProblem{std::string(option) + ": " + BeyondDoubleRange + ", not '" +
                           std::string(s) + "'"};
    } catch (const CalculationError&) {
    }
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = ParseDouble(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double Positive(const std::string& text, const char* option, const char* unit) {
    const auto value = Decimal(text, option);
    if (!value || !(*value > 0.0)) {
        throw UsageProblem{std::string(option) + " must be a positive number" + unit + ", not '" +
                           text + "'"};
    }
    return *value;
}

// The bolt options by the core's rules (the workbench's Bolts panel reads its
// fields by the same), refused as wrong usage.
double BoltOptionOf(BoltOption option, const std::string& text, const char* name) {
    try {
        return ReadBoltOption(option, text, name);
    } catch (const BoltOptionError& e) {
        throw UsageProblem{e.what()};
    }
}

BoltSettings SettingsFrom(const BoltsOptions& o) {
    BoltSettings s;
    s.PitchMm = BoltOptionOf(BoltOption::Pitch, o.Pitch, "--pitch");
    s.LeadMm = BoltOptionOf(BoltOption::Lead, o.Lead, "--lead");
    s.FirstMm = BoltOptionOf(BoltOption::First, o.First, "--first");
    s.Transmission = BoltOptionOf(BoltOption::Transmission, o.Transmission, "--transmission");
    s.MinTurn = BoltOptionOf(BoltOption::MinTurn, o.MinTurn, "--min-turn");
    s.Interpolation =
        o.Interpolate == "cubic" ? LipInterpolation::MonotoneCubic : LipInterpolation::Linear;
    return s;
}

std::vector<double> NeighbourRatios(const std::string& text) {
    try {
        return ReadNeighbourRatios(text, "--neighbour");
    } catch (const BoltOptionError& e) {
        throw UsageProblem{e.what()};
    }
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

std::string AbsolutePath(const std::string& name) {
    std::error_code ignored;
    const auto path = std::filesystem::absolute(name, ignored);
    return path.empty() ? name : path.string();
}

// The chart via corvalith-plot, from the JSON handed over in a file of its own.
bool DrawPlot(const std::string& json, const std::string& plot, std::string& problem) {
    return RunPlotProgramOnJson("--bolts", json, {plot}, problem);
}

}  // namespace

CLI::App* AddBoltsCommand(CLI::App& app) {
    return app.add_subcommand("bolts",
                              "turn the adjusted lip openings into a schedule of lip-bolt turns");
}

void AddBoltsOptions(CLI::App& command, BoltsOptions& o) {
    CLI::App* bolts = &command;
    bolts->add_option("DATAFILE", o.DataFile, "17-line data file (default: the window's die)")
        ->type_name("DATAFILE");
    bolts->add_option("--pitch", o.Pitch, "distance between bolts, mm")
        ->type_name("MM")
        ->required();
    bolts->add_option("--first", o.First, "position of bolt 1 from the inlet end, mm")
        ->type_name("MM")
        ->required();
    bolts
        ->add_option("--lead", o.Lead,
                     "bolt travel per revolution, mm (a differential thread: the difference "
                     "of its two pitches)")
        ->type_name("MM")
        ->required();
    bolts
        ->add_option("--transmission", o.Transmission,
                     "gap change per unit of bolt travel, in (0, 1]")
        ->type_name("T")
        ->capture_default_str();
    bolts->add_option("--min-turn", o.MinTurn, "changes of fewer turns are marked leave")
        ->type_name("F")
        ->capture_default_str();
    bolts
        ->add_option("--interpolate", o.Interpolate,
                     "target between segment middles: linear, or cubic (monotone)")
        ->type_name("linear|cubic")
        ->check(CLI::IsMember({"linear", "cubic"}))
        ->capture_default_str();
    bolts->add_option("--current", o.Current, "openings now: rows bolt,opening_mm")
        ->type_name("FILE.csv");
    auto* neighbour =
        bolts
            ->add_option("--neighbour", o.Neighbour,
                         "gap change at the 1st, 2nd, ... neighbour per unit advance of a bolt")
            ->type_name("R1[,R2,...]");
    bolts
        ->add_option("--influence", o.Influence,
                     "measured influence matrix: gap change at bolt i (line) per unit advance "
                     "of bolt j (column)")
        ->type_name("FILE.csv")
        ->excludes(neighbour);
    auto* converged = bolts->add_flag(
        "--converged", o.Converged,
        "the default: the adjusted openings of the network iterated to 1e-10, the turns solved "
        "for uniform outflow");
    bolts
        ->add_flag("--classic-targets", o.ClassicTargets,
                   "turns that set the bolts to the report's adjusted openings (settled to "
                   "0.001; they differ from the converged ones by up to a tenth of a turn)")
        ->excludes(converged);
    auto* measured =
        bolts
            ->add_option("--measured", o.Measured,
                         "a gauge scanner's thickness profile (position mm from the centre line, "
                         "thickness um): the turns that even it out")
            ->type_name("PROFILE.csv")
            ->excludes("--classic-targets");
    bolts->add_option("--target", o.Target, "with --measured: the profile wanted (default: flat)")
        ->type_name("PROFILE.csv")
        ->needs(measured);
    bolts->add_flag(
        "--full-width", o.FullWidth,
        "with --measured or --bump: the profile runs across the whole sheet; folded about "
        "its middle");
    auto* sheet =
        bolts
            ->add_option("--sheet-width", o.SheetWidth,
                         "with --measured or --bump: the whole sheet's width, mm (default: the "
                         "profile's span)")
            ->type_name("MM");
    bolts
        ->add_option(
            "--neck-in", o.NeckIn,
            "with --measured or --bump: the sheet narrower than the die by this per side, mm")
        ->type_name("MM")
        ->excludes(sheet);
    bolts
        ->add_option("--trim", o.Trim,
                     "with --measured or --bump: leave out this much at each edge (the beads), mm")
        ->type_name("MM");
    auto* bump = bolts
                     ->add_option("--bump", o.Bump,
                                  "a bump test: the profiles before and after turning --bolt by "
                                  "--turns; gives that bolt's influence column")
                     ->type_name("BEFORE.csv AFTER.csv")
                     ->expected(2)
                     ->excludes(measured)
                     ->excludes("--classic-targets");
    auto* bolt = bolts->add_option("--bolt", o.BumpBolt, "with --bump: the bolt turned (from 1)")
                     ->type_name("K")
                     ->needs(bump);
    auto* turns = bolts
                      ->add_option("--turns", o.BumpTurns,
                                   "with --bump: the turns it was given "
                                   "(positive opens)")
                      ->type_name("T")
                      ->needs(bump);
    bump->needs(bolt)->needs(turns);
    bolts
        ->add_option("--influence-out", o.InfluenceOut,
                     "with --bump: write the influence matrix with the measured column, for "
                     "--influence")
        ->type_name("FILE.csv")
        ->needs(bump);
    bolts->add_flag("--sensitivity", o.Sensitivity,
                    "add each bolt's change of every segment's outflow per turn (% of the mean)");
    bolts->add_option("-o,--output", o.Table, "write the table to FILE instead of standard output")
        ->type_name("FILE");
    bolts
        ->add_option("--csv", o.Csv,
                     "also write the schedule as CSV; - writes it to standard output (the table "
                     "then goes to standard error)")
        ->type_name("FILE");
    bolts
        ->add_option("--json", o.Json,
                     "also write the schedule as JSON (docs/json-schema.md); - writes it to "
                     "standard output")
        ->type_name("FILE");
    bolts
        ->add_option("--plot", o.Plot,
                     "also draw the target lip profile, the bolts and their turns (SVG or PNG)")
        ->type_name("FILE.svg|FILE.png")
        ->check([](const std::string& s) {
            return IsPlotFileName(s) ? std::string() : std::string("must end in .svg or .png");
        });
    bolts->footer(Footer);
}

int RunBoltsCommand(const BoltsOptions& o, char separator, const CalculationChoices& choices,
                    std::ostream& out, std::ostream& err) {
    const auto toStandardOutput = [](const std::string& path) {
        return path == StandardStreamName ? 1 : 0;
    };
    if (toStandardOutput(o.Table) + toStandardOutput(o.Json) + toStandardOutput(o.Csv) > 1) {
        err << "Only one of -o, --json and --csv can be - (standard output)\n";
        return ExitUsage;
    }
    BoltsJob job;
    job.Separator = separator;
    job.Options = choices;
    job.Options.ReportName = "result.txt";
    BoltsSettings& b = job.Bolts;
    // A file as the job reads it; its text once it could be read.
    const auto file = [](const std::string& option, const std::string& path, std::size_t limit) {
        BoltsFile f;
        f.Name = option + " " + path;
        f.Shown = path;
        InputText input = ReadInputFile(path, limit);
        if (input.Text)
            f.Text = std::move(*input.Text);
        else
            f.Problem = input.Problem;
        return f;
    };
    try {
        b.Bolts = SettingsFrom(o);
        if (!o.Neighbour.empty()) {
            b.Neighbour = NeighbourRatios(o.Neighbour);
            b.NeighbourText = o.Neighbour;
            b.NeighbourName = "--neighbour " + o.Neighbour;
        }
    } catch (const UsageProblem& problem) {
        err << problem.Text << '\n';
        return ExitUsage;
    }
    if (!o.Current.empty()) b.Current = file("--current", o.Current, BoltFileByteLimit);
    if (!o.Influence.empty()) b.Influence = file("--influence", o.Influence, BoltFileByteLimit);
    const bool profiles = !o.Measured.empty() || !o.Bump.empty();
    if (!profiles &&
        (o.FullWidth || !o.SheetWidth.empty() || !o.NeckIn.empty() || !o.Trim.empty())) {
        err << "--full-width, --sheet-width, --neck-in and --trim map a profile: they need "
               "--measured or --bump\n";
        return ExitUsage;
    }
    if (profiles) {
        SheetMap& sheet = b.Sheet;
        try {
            if (!o.Bump.empty()) {
                BoltsBump bump;
                const auto k = Decimal(o.BumpBolt, "--bolt");
                if (!k || *k < 1.0 || *k != std::floor(*k) || *k > static_cast<double>(MaxBolts)) {
                    throw UsageProblem{"--bolt must be a bolt's number from 1, not '" + o.BumpBolt +
                                       "'"};
                }
                bump.Bolt = static_cast<std::size_t>(*k);
                const auto t = Decimal(o.BumpTurns, "--turns");
                if (!t || *t == 0.0) {
                    throw UsageProblem{"--turns must be the turns given, not 0, not '" +
                                       o.BumpTurns + "'"};
                }
                bump.Turns = *t;
                bump.InfluenceOut = o.InfluenceOut;
                b.Bump = bump;
            }
            sheet.FullWidth = o.FullWidth;
            if (!o.SheetWidth.empty())
                sheet.SheetWidthMm = Positive(o.SheetWidth, "--sheet-width", " of mm");
            if (!o.NeckIn.empty()) {
                const auto neckIn = Decimal(o.NeckIn, "--neck-in");
                if (!neckIn || *neckIn < 0.0) {
                    throw UsageProblem{"--neck-in must be 0 or more mm per side, not '" + o.NeckIn +
                                       "'"};
                }
                sheet.NeckInMm = *neckIn;
            }
            if (!o.Trim.empty()) {
                const auto trim = Decimal(o.Trim, "--trim");
                if (!trim || *trim < 0.0) {
                    throw UsageProblem{"--trim must be 0 or more mm, not '" + o.Trim + "'"};
                }
                sheet.TrimMm = *trim;
            }
        } catch (const UsageProblem& problem) {
            err << problem.Text << '\n';
            return ExitUsage;
        }
        if (!o.Measured.empty()) b.Measured = file("--measured", o.Measured, ProfileFileByteLimit);
        if (b.Bump) {
            b.Bump->Before = file("--bump", o.Bump[0], ProfileFileByteLimit);
            b.Bump->After = file("--bump", o.Bump[1], ProfileFileByteLimit);
        }
        if (!o.Target.empty()) b.Target = file("--target", o.Target, ProfileFileByteLimit);
    }
    b.Sensitivity = o.Sensitivity;
    b.ClassicTargets = o.ClassicTargets;
    if (!o.DataFile.empty()) {
        const bool standardInput = o.DataFile == StandardStreamName;
        job.DataText = standardInput ? ReadDataTextFromStandardInput() : ReadDataText(o.DataFile);
        job.DataFileUnreadable = !job.DataText;
        std::error_code ignored;
        const auto fullPath = standardInput ? std::filesystem::path()
                                            : std::filesystem::absolute(o.DataFile, ignored);
        job.Options.DataFileName = fullPath.empty() ? o.DataFile : fullPath.string();
    }

    const BoltsOutcome bolts = RunBolts(job);
    for (const std::string& message : bolts.Messages) err << message << '\n';
    if (bolts.ExitCode != ExitDone) return bolts.ExitCode;

    bool written = true;
    const auto write = [&](const std::string& path, const std::string& text) {
        if (path == StandardStreamName) {
            out << text;
            if (out.flush()) return;
            err << "Standard output can not be written\n";
            written = false;
            return;
        }
        if (path.empty() || WriteTextFile(path, text)) return;
        err << "File can not be written: " << path << '\n';
        written = false;
    };
    if (o.Table.empty() || o.Table == StandardStreamName) {
        // With the JSON or CSV on standard output, the table goes to standard
        // error, as the summary does for "corvalith-cli -o -".
        (toStandardOutput(o.Json) + toStandardOutput(o.Csv) > 0 ? err : out) << bolts.Table;
    } else {
        write(o.Table, bolts.Table);
        out << "Bolt schedule: " << AbsolutePath(o.Table) << '\n';
    }
    write(o.Csv, bolts.Csv);
    if (bolts.Bump) write(o.InfluenceOut, bolts.InfluenceCsv);
    write(o.Json, bolts.Json);
    if (!o.Plot.empty()) {
        std::string problem;
        if (!DrawPlot(bolts.Json, o.Plot, problem)) {
            err << "Chart not drawn: " << problem << '\n';
            written = false;
        }
    }
    return written ? ExitDone : ExitReportFailed;
}

}  // namespace corvalith
