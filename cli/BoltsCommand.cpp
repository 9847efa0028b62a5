#include "cli/BoltsCommand.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/CommandLine.h"
#include "cli/FileCalculation.h"
#include "cli/PlotProgram.h"
#include "cli/ResultsExport.h"
#include "fluid/FluidFields.h"
#include "fluid/Melt.h"
#include "lip/BoltFiles.h"
#include "lip/BoltFlow.h"
#include "lip/BoltOptions.h"
#include "lip/BoltSchedule.h"
#include "lip/BumpTest.h"
#include "lip/ThicknessProfile.h"
#include "report/Chars.h"
#include "report/InputFile.h"
#include "report/ReportSections.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

using Json = nlohmann::ordered_json;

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

std::string Fixed(double value, int decimals) {
    char text[64];
    // No "-0.000" for a change that rounds away.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
    // Beyond a sensible figure the decimals would not fit: the exponent form.
    if (std::fabs(value) >= 1e12)
        std::snprintf(text, sizeof text, "%.6g", value);
    else
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? " " + text : std::string(width - text.size(), ' ') + text;
}

const char* DirectionWord(TurnDirection d) {
    switch (d) {
        case TurnDirection::Leave: return "leave";
        case TurnDirection::Out: return "out";
        case TurnDirection::In: return "in";
    }
    return "";
}

const char* DirectionText(TurnDirection d) {
    switch (d) {
        case TurnDirection::Leave: return "leave";
        case TurnDirection::Out: return "out (opens)";
        case TurnDirection::In: return "in (closes)";
    }
    return "";
}

struct Run {
    const BoltsOptions* Options = nullptr;
    BoltSettings Settings;
    std::string DataFile;  // absolute, empty for the defaults
    CalculationInput Input;
    bool Converged = false;
    std::string Coupling;  // how the lip couples, for the table
    BoltSchedule Schedule;
    std::optional<Matrix> Sensitivity;
    PredictedOutflow Predicted;
    // With --measured: the profile on the die and the schedule that evens it out.
    std::optional<MappedProfile> Profile;
    std::optional<MeasuredSchedule> Measured;
    std::optional<BumpColumn> Bump;
    // A melt other than the fields' power law, and what chose it.
    std::optional<Melt> MeltLaw;
    std::string Material;
    std::optional<double> MeltTemperature;  // °C
};

// The melt and the material it is taken from, as the fluid line gives them.
std::string MeltText(const Run& run) {
    std::string text = MeltParameters(*run.MeltLaw);
    if (run.Material.empty()) return text;
    text += " (material " + run.Material;
    if (run.MeltTemperature) text += " at " + ShortestText(*run.MeltTemperature) + " \u00b0C";
    return text + ")";
}

std::string TableText(const Run& run) {
    const BoltSettings& s = run.Settings;
    const BoltSchedule& schedule = run.Schedule;
    std::ostringstream t;
    t << "Bolt schedule for "
      << (run.DataFile.empty() ? std::string("the window's default die") : run.DataFile) << '\n';
    t << schedule.Rows.size() << (schedule.Rows.size() == 1 ? " bolt" : " bolts") << " at "
      << Fixed(s.PitchMm, 2) << " mm pitch from " << Fixed(s.FirstMm, 2) << " mm; "
      << ShortestText(s.LeadMm) << " mm per revolution, transmission "
      << ShortestText(s.Transmission) << ": " << Fixed(schedule.GapPerTurnMm * 1000.0, 1)
      << " um of gap per turn\n";
    const FieldTexts& f = run.Input.Fields;
    if (run.MeltLaw)
        t << "Fluid: " << MeltText(run) << '\n';
    else
        t << "Fluid: " << f[ViscosityField]
          << (run.Input.ViscosityUnitIndex == UnitPaSec ? " Pa.s" : " gf.s/cm2") << " at "
          << f[ShearRateField] << " 1/s, flow index " << f[FlowIndexField] << '\n';
    const char* interpolation =
        s.Interpolation == LipInterpolation::Linear ? "piecewise linear" : "monotone cubic";
    if (run.Measured) {
        t << "Target: the measured thickness profile from " << run.Options->Measured
          << " evened out to "
          << (run.Options->Target.empty() ? std::string("a flat profile")
                                          : "the profile of " + run.Options->Target)
          << ".\nThe turns are solved by Newton through the network converged to 1e-10 at "
             "the current openings,\nthe thickness taken to go as the local flow; target_mm "
             "is the opening the turns give at the bolt.\n";
        const MappedProfile& m = *run.Profile;
        t << "Sheet: half width " << Fixed(m.SheetHalfWidthMm, 1)
          << " mm, the die's length mapped linearly onto it; " << m.PointsUsed << " points used";
        if (m.HalvesDifferPercent) {
            t << "; folded about its middle, the halves differ by up to "
              << Fixed(*m.HalvesDifferPercent, 3) << " % of the mean";
        }
        t << '\n';
    } else if (run.Predicted.Solved) {
        t << "Target: uniform outflow. The turns are solved by Newton through the network "
             "converged to 1e-10,\nfrom those that set the bolts to the converged adjusted lip "
             "openings ("
          << interpolation
          << "); target_mm is\nthe opening the turns give at the bolt. --classic-targets: the "
             "report's openings instead.\n";
    } else {
        t << "Target: the adjusted lip openings at the segment middles ("
          << (run.Converged ? "network converged to 1e-10" : "settled to 0.001, as in the report")
          << "), " << interpolation << '\n';
    }
    t << "Current: "
      << (run.Options->Current.empty() ? "the initial lip height at every bolt"
                                       : "from " + run.Options->Current)
      << '\n';
    t << "Coupling: " << run.Coupling;
    if (schedule.Condition) t << " (condition number " << Fixed(*schedule.Condition, 2) << ")";
    t << '\n';
    t << "Turns smaller than " << ShortestText(s.MinTurn) << " are marked leave.\n\n";
    t << "gap_change_um: the change of the opening wanted at the bolt (target - current); "
         "travel_um:\nthe bolt's own travel, turns x lead"
      << (schedule.Condition ? " (coupled: the bolts' travels together make the gap changes)" : "")
      << ".\n\n";
    t << "bolt     x_mm  current_mm  target_mm  gap_change_um  travel_um     turns  degrees  "
         "direction\n";
    for (const BoltRow& r : schedule.Rows) {
        t << Padded(std::to_string(r.Bolt), 4) << Padded(Fixed(r.XMm, 1), 9)
          << Padded(Fixed(r.CurrentMm, 4), 12) << Padded(Fixed(r.TargetMm, 4), 11)
          << Padded(Fixed(r.ChangeUm, 1), 15) << Padded(Fixed(r.Turns * s.LeadMm * 1000.0, 1), 11)
          << Padded(Fixed(r.Turns, 3), 10) << Padded(Fixed(r.Degrees, 0), 9) << "  "
          << DirectionText(r.Direction) << '\n';
    }
    const PredictedOutflow& p = run.Predicted;
    if (run.Measured) {
        const MeasuredSchedule& m = *run.Measured;
        t << "\nMeasured and predicted after these turns, % of the mean thickness (the "
             "network's change\nwith the turns added to what is measured): largest deviation "
             "from the target\n"
          << Fixed(m.MeasuredLargest, 3) << " % measured, " << Fixed(m.PredictedLargest, 3)
          << " % predicted\n";
        t << "segment     x_mm  sheet_mm  measured_pct  predicted_pct  target_pct\n";
        for (std::size_t k = 0; k < m.MeasuredPercent.size(); ++k) {
            t << Padded(std::to_string(k + 1), 7) << Padded(Fixed(schedule.MiddleMm[k], 1), 9)
              << Padded(Fixed(run.Profile->SheetMm[k], 1), 10)
              << Padded(Fixed(m.MeasuredPercent[k], 3), 14)
              << Padded(Fixed(m.PredictedPercent[k], 3), 15)
              << Padded(Fixed(m.TargetPercent[k], 3), 12) << '\n';
        }
    } else {
        t << "\nPredicted outflow after these turns (a forward run of the converged network with "
             "the lip so set):\nlargest deviation "
          << Fixed(p.LargestPercent, 3) << " % of the mean outflow, at segment " << p.LargestSegment
          << '\n';
        if (p.Solved) {
            t << "(the turns that set the bolts to the adjusted openings would leave "
              << Fixed(p.TargetsLargestPercent, 3)
              << " %; what is left comes\nfrom the lip taken as linear between the bolts)\n";
        }
        t << "segment     x_mm  deviation_pct\n";
        for (std::size_t k = 0; k < p.DeviationPercent.size(); ++k) {
            t << Padded(std::to_string(k + 1), 7) << Padded(Fixed(schedule.MiddleMm[k], 1), 9)
              << Padded(Fixed(p.DeviationPercent[k], 3), 15) << '\n';
        }
    }
    if (run.Sensitivity) {
        const Matrix& m = *run.Sensitivity;
        t << "\nOutflow slope per turn out, % of the mean outflow per turn (rows: segments, "
             "columns: bolts):\nthe derivative of the network converged to 1e-10 at the adjusted "
             "openings. A slope, not a\nturn's effect: a full turn changes the flow by less "
             "(see the predicted outflow above).\n";
        t << "segment     x_mm";
        for (const BoltRow& r : schedule.Rows) t << Padded(std::to_string(r.Bolt), 8);
        t << '\n';
        for (std::size_t k = 0; k < schedule.MiddleMm.size(); ++k) {
            t << Padded(std::to_string(k + 1), 7) << Padded(Fixed(schedule.MiddleMm[k], 1), 9);
            for (std::size_t j = 0; j < m.size(); ++j) t << Padded(Fixed(m[j][k], 3), 8);
            t << '\n';
        }
    }
    return t.str();
}

std::string BumpTable(const Run& run) {
    const BumpColumn& b = *run.Bump;
    const BoltSchedule& schedule = run.Schedule;
    std::ostringstream t;
    t << "Bump test of bolt " << b.Bolt << " for "
      << (run.DataFile.empty() ? std::string("the window's default die") : run.DataFile) << '\n';
    t << Fixed(b.Turns, 3) << " turns, profiles " << run.Options->Bump[0] << " (before) and "
      << run.Options->Bump[1] << " (after); " << schedule.Rows.size() << " bolts at "
      << Fixed(run.Settings.PitchMm, 2) << " mm pitch from " << Fixed(run.Settings.FirstMm, 2)
      << " mm, " << Fixed(schedule.GapPerTurnMm * 1000.0, 1) << " um of gap per turn\n";
    t << "The column: gap change at each bolt per unit advance of bolt " << b.Bolt
      << " (its own entry 1), fitted through\nthe network converged to 1e-10 at the current "
         "openings (forward runs with the turns applied);\nmodel: the column of the coupling "
         "given, "
      << run.Coupling << ".\n\n";
    t << "bolt     x_mm  measured     model\n";
    for (std::size_t i = 0; i < b.Measured.size(); ++i) {
        t << Padded(std::to_string(i + 1), 4) << Padded(Fixed(schedule.Rows[i].XMm, 1), 9)
          << Padded(Fixed(b.Measured[i], 4), 10) << Padded(Fixed(b.Model[i], 4), 10) << '\n';
    }
    t << "\nOutflow change per turn, % of the mean: measured, the network's with the measured "
         "column\n(largest miss "
      << Fixed(b.LargestMiss, 4) << " %) and with the model's\n";
    t << "segment     x_mm  measured  fitted   model\n";
    for (std::size_t k = 0; k < b.MeasuredResponse.size(); ++k) {
        t << Padded(std::to_string(k + 1), 7) << Padded(Fixed(schedule.MiddleMm[k], 1), 9)
          << Padded(Fixed(b.MeasuredResponse[k], 3), 10) << Padded(Fixed(b.FittedResponse[k], 3), 8)
          << Padded(Fixed(b.ModelResponse[k], 3), 8) << '\n';
    }
    if (!run.Options->InfluenceOut.empty()) {
        t << "\nThe influence matrix with this column: " << run.Options->InfluenceOut
          << " (give it to --influence)\n";
    }
    return t.str();
}

// The coupling the schedule holds with the bump's column in place of the model's.
std::string BumpInfluenceCsv(const Run& run) {
    Matrix a = run.Schedule.Influence;
    const std::size_t k = run.Bump->Bolt - 1;
    for (std::size_t i = 0; i < a.size(); ++i) a[i][k] = run.Bump->Measured[i];
    std::string csv;
    for (const auto& row : a) {
        for (std::size_t j = 0; j < row.size(); ++j)
            csv += (j == 0 ? "" : ",") + ShortestText(row[j]);
        csv += '\n';
    }
    return csv;
}

std::string BumpCsv(const Run& run) {
    const BumpColumn& b = *run.Bump;
    std::string csv = "segment,x_mm,measured_pct_per_turn,fitted_pct_per_turn,model_pct_per_turn\n";
    for (std::size_t k = 0; k < b.MeasuredResponse.size(); ++k) {
        csv += std::to_string(k + 1);
        for (const double v : {run.Schedule.MiddleMm[k], b.MeasuredResponse[k], b.FittedResponse[k],
                               b.ModelResponse[k]})
            csv += "," + ShortestText(v);
        csv += '\n';
    }
    return csv;
}

std::string ScheduleCsv(const BoltSchedule& schedule, double leadMm) {
    std::string csv =
        "bolt,x_mm,current_mm,target_mm,change_um,turns,degrees,travel_um,direction\n";
    for (const BoltRow& r : schedule.Rows) {
        csv += std::to_string(r.Bolt);
        for (const double v : {r.XMm, r.CurrentMm, r.TargetMm, r.ChangeUm, r.Turns, r.Degrees,
                               r.Turns * leadMm * 1000.0})
            csv += "," + ShortestText(v);
        csv += ",";
        csv += DirectionWord(r.Direction);
        csv += '\n';
    }
    return csv;
}

std::string ScheduleJson(const Run& run, const ProblemData& adjusted) {
    const BoltSettings& s = run.Settings;
    const BoltSchedule& schedule = run.Schedule;
    Json json;
    json["format"] = "corvalith-bolts";
    json["version"] = 1;
    Json& input = json["input"];
    input["data_file"] = run.DataFile.empty() ? Json(nullptr) : Json(run.DataFile);
    input["pitch_mm"] = s.PitchMm;
    input["first_mm"] = s.FirstMm;
    input["lead_mm"] = s.LeadMm;
    input["transmission"] = s.Transmission;
    input["min_turn"] = s.MinTurn;
    const FieldTexts& f = run.Input.Fields;
    input["fluid"] = {
        {"viscosity", f[ViscosityField]},
        {"viscosity_unit", run.Input.ViscosityUnitIndex == UnitPaSec ? "Pa.s" : "gf.s/cm2"},
        {"shear_rate", f[ShearRateField]},
        {"flow_index", f[FlowIndexField]}};
    if (run.MeltLaw) input["fluid"] = {{"model", ModelName(*run.MeltLaw)}, {"text", MeltText(run)}};
    input["converged"] = run.Converged;
    input["targets"] = run.Bump               ? "bump-test"
                       : run.Measured         ? "measured-profile"
                       : run.Predicted.Solved ? "uniform-outflow"
                                              : "adjusted-openings";
    input["interpolation"] = s.Interpolation == LipInterpolation::Linear ? "linear" : "cubic";
    input["current_file"] =
        run.Options->Current.empty() ? Json(nullptr) : Json(run.Options->Current);
    input["neighbour"] = Json(nullptr);
    input["influence_file"] = Json(nullptr);
    if (!run.Options->Neighbour.empty())
        input["neighbour"] = NeighbourRatios(run.Options->Neighbour);
    if (!run.Options->Influence.empty()) input["influence_file"] = run.Options->Influence;

    json["die_length_mm"] = adjusted.DieLength * 10.0;
    json["gap_per_turn_mm"] = schedule.GapPerTurnMm;
    json["condition_number"] = schedule.Condition ? Json(*schedule.Condition) : Json(nullptr);
    json["segments"] = {{"middle_mm", schedule.MiddleMm},
                        {"adjusted_opening_mm", schedule.AdjustedOpeningMm}};
    Json& bolts = json["bolts"];
    bolts = Json::array();
    for (const BoltRow& r : schedule.Rows) {
        bolts.push_back({{"bolt", r.Bolt},
                         {"x_mm", r.XMm},
                         {"current_mm", r.CurrentMm},
                         {"target_mm", r.TargetMm},
                         {"change_um", r.ChangeUm},
                         {"advance_mm", r.AdvanceMm},
                         {"travel_um", r.Turns * s.LeadMm * 1000.0},
                         {"turns", r.Turns},
                         {"degrees", r.Degrees},
                         {"direction", DirectionWord(r.Direction)}});
    }
    const PredictedOutflow& p = run.Predicted;
    json["predicted"] = nullptr;  // a bump test predicts nothing
    if (!run.Bump) {
        Json& predicted = json["predicted"];
        predicted["deviation_percent"] = p.DeviationPercent;
        predicted["largest_deviation_percent"] = p.LargestPercent;
        predicted["largest_segment"] = p.LargestSegment;
        predicted["target_turns"] = p.Solved ? Json(p.TargetTurns) : Json(nullptr);
        predicted["targets_largest_deviation_percent"] =
            p.Solved ? Json(p.TargetsLargestPercent) : Json(nullptr);
    }
    if (run.Bump) {
        const BumpColumn& b = *run.Bump;
        json["bump"] = {{"before_file", run.Options->Bump[0]},
                        {"after_file", run.Options->Bump[1]},
                        {"bolt", b.Bolt},
                        {"turns", b.Turns},
                        {"measured_column", b.Measured},
                        {"model_column", b.Model},
                        {"measured_response_percent_per_turn", b.MeasuredResponse},
                        {"fitted_response_percent_per_turn", b.FittedResponse},
                        {"model_response_percent_per_turn", b.ModelResponse},
                        {"largest_miss_percent", b.LargestMiss}};
    }
    if (run.Measured) {
        const MeasuredSchedule& m = *run.Measured;
        Json& measured = json["measured"];
        measured["file"] = run.Options->Measured;
        measured["target_file"] =
            run.Options->Target.empty() ? Json(nullptr) : Json(run.Options->Target);
        measured["sheet_half_width_mm"] = run.Profile->SheetHalfWidthMm;
        measured["points_used"] = run.Profile->PointsUsed;
        measured["halves_differ_percent"] = run.Profile->HalvesDifferPercent
                                                ? Json(*run.Profile->HalvesDifferPercent)
                                                : Json(nullptr);
        measured["sheet_mm"] = run.Profile->SheetMm;
        measured["thickness_um"] = run.Profile->ThicknessUm;
        measured["measured_percent"] = m.MeasuredPercent;
        measured["predicted_percent"] = m.PredictedPercent;
        measured["target_percent"] = m.TargetPercent;
        measured["measured_largest_percent"] = m.MeasuredLargest;
        measured["predicted_largest_percent"] = m.PredictedLargest;
    }
    if (run.Sensitivity) {
        json["sensitivity_is"] = "slope per turn out at the adjusted openings";
        json["sensitivity"] = *run.Sensitivity;
    }
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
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
    Run run;
    run.Options = &o;
    const auto toStandardOutput = [](const std::string& path) {
        return path == StandardStreamName ? 1 : 0;
    };
    if (toStandardOutput(o.Table) + toStandardOutput(o.Json) + toStandardOutput(o.Csv) > 1) {
        err << "Only one of -o, --json and --csv can be - (standard output)\n";
        return ExitUsage;
    }
    std::vector<double> ratios;
    try {
        run.Settings = SettingsFrom(o);
        if (!o.Neighbour.empty()) ratios = NeighbourRatios(o.Neighbour);
    } catch (const UsageProblem& problem) {
        err << problem.Text << '\n';
        return ExitUsage;
    }

    // The two files first: a refusal must not wait for the calculation.
    std::optional<std::vector<MeasuredOpening>> measured;
    Matrix influence;
    const auto readInput = [&](const std::string& option, const std::string& path,
                               const auto& parse) -> bool {
        const InputText input = ReadInputFile(path, BoltFileByteLimit);
        if (!input.Text) {
            err << option << ' ' << path << ": the file " << input.Problem << '\n';
            return false;
        }
        try {
            parse(*input.Text);
        } catch (const BoltInputError& e) {
            err << option << ' ' << path << ": " << e.what() << '\n';
            return false;
        }
        return true;
    };
    if (!o.Current.empty() && !readInput("--current", o.Current, [&](const std::string& text) {
            measured = ReadCurrentOpenings(text);
        }))
        return ExitInputRefused;
    if (!o.Influence.empty() &&
        !readInput("--influence", o.Influence,
                   [&](const std::string& text) { influence = ReadInfluenceMatrix(text); }))
        return ExitInputRefused;
    SheetMap sheet;
    std::vector<ProfilePoint> profile;
    std::vector<ProfilePoint> targetProfile;
    const bool profiles = !o.Measured.empty() || !o.Bump.empty();
    if (!profiles &&
        (o.FullWidth || !o.SheetWidth.empty() || !o.NeckIn.empty() || !o.Trim.empty())) {
        err << "--full-width, --sheet-width, --neck-in and --trim map a profile: they need "
               "--measured or --bump\n";
        return ExitUsage;
    }
    std::vector<ProfilePoint> bumpBefore;
    std::vector<ProfilePoint> bumpAfter;
    std::size_t bumpBolt = 0;
    double bumpTurns = 0.0;
    if (profiles) {
        try {
            if (!o.Bump.empty()) {
                const auto k = Decimal(o.BumpBolt, "--bolt");
                if (!k || *k < 1.0 || *k != std::floor(*k) || *k > static_cast<double>(MaxBolts)) {
                    throw UsageProblem{"--bolt must be a bolt's number from 1, not '" + o.BumpBolt +
                                       "'"};
                }
                bumpBolt = static_cast<std::size_t>(*k);
                const auto t = Decimal(o.BumpTurns, "--turns");
                if (!t || *t == 0.0) {
                    throw UsageProblem{"--turns must be the turns given, not 0, not '" +
                                       o.BumpTurns + "'"};
                }
                bumpTurns = *t;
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
        const auto readProfile = [&](const std::string& option, const std::string& path,
                                     std::vector<ProfilePoint>& into) {
            const InputText input = ReadInputFile(path, ProfileFileByteLimit);
            if (!input.Text) {
                err << option << ' ' << path << ": the file " << input.Problem << '\n';
                return false;
            }
            try {
                into = ReadThicknessProfile(*input.Text);
            } catch (const BoltInputError& e) {
                err << option << ' ' << path << ": " << e.what() << '\n';
                return false;
            }
            return true;
        };
        if (!o.Measured.empty() && !readProfile("--measured", o.Measured, profile))
            return ExitInputRefused;
        if (!o.Bump.empty() && (!readProfile("--bump", o.Bump[0], bumpBefore) ||
                                !readProfile("--bump", o.Bump[1], bumpAfter)))
            return ExitInputRefused;
        if (!o.Target.empty() && !readProfile("--target", o.Target, targetProfile))
            return ExitInputRefused;
    }

    class Messages final : public MessageSink {
    public:
        explicit Messages(std::ostream& e) : err_(e) {}
        void ShowMessage(const std::string& text) override { err_ << text << '\n'; }

    private:
        std::ostream& err_;
    } messages(err);
    MemoryReportStore report;
    const RunOutcome calculation =
        CalculateFile(o.DataFile, separator, "result.txt", messages, choices, &report);
    if (calculation.ExitCode != ExitDone) return calculation.ExitCode;
    const ProblemData& adjusted = calculation.Record.End;
    run.DataFile = calculation.Record.DataFile;
    run.Input = calculation.Record.Input;
    run.MeltLaw = choices.Fluid.Model;
    // A melt's network is always solved to 1e-10.
    run.Converged = choices.Converged || run.MeltLaw.has_value();
    run.Material = choices.Fluid.Material;
    run.MeltTemperature = choices.Fluid.MeltTemperature;

    try {
        const std::size_t bolts =
            BoltPositions(run.Settings.FirstMm, run.Settings.PitchMm, adjusted.DieLength * 10.0)
                .size();
        if (measured) {
            try {
                run.Settings.CurrentMm = OpeningsByBolt(*measured, bolts);
            } catch (const BoltInputError& e) {
                err << "--current " << o.Current << ": " << e.what() << '\n';
                return ExitInputRefused;
            }
        }
        run.Coupling = "none (each bolt moves the lip at itself only)";
        if (!o.Neighbour.empty()) {
            run.Settings.Influence = NeighbourInfluence(bolts, ratios);
            run.Settings.InfluenceSource = "--neighbour " + o.Neighbour;
            run.Coupling = "neighbours " + o.Neighbour;
        } else if (!o.Influence.empty()) {
            run.Settings.Influence = influence;
            run.Settings.InfluenceSource = "--influence " + o.Influence;
            run.Coupling = "measured, " + o.Influence;
        }
        run.Schedule = ComputeBoltSchedule(adjusted, run.Settings);
    } catch (const BoltInputError& e) {
        err << e.what() << '\n';
        return ExitInputRefused;
    }
    std::vector<double> targetPercent;
    std::vector<double> bumpChange;
    try {
        if (!o.Measured.empty()) {
            std::vector<double> x;
            for (const BoltRow& row : run.Schedule.Rows) x.push_back(row.XMm);
            const auto map = [&](const std::string& option, const std::string& path,
                                 const std::vector<ProfilePoint>& points) {
                try {
                    return MapProfile(points, sheet, run.Schedule.MiddleMm,
                                      adjusted.DieLength * 10.0, x);
                } catch (const BoltInputError& e) {
                    throw BoltInputError(option + " " + path + ": " + e.what());
                }
            };
            run.Profile = map("--measured", o.Measured, profile);
            if (!o.Target.empty())
                targetPercent = map("--target", o.Target, targetProfile).DeviationPercent;
        }
        if (!o.Bump.empty()) {
            std::vector<double> x;
            for (const BoltRow& row : run.Schedule.Rows) x.push_back(row.XMm);
            const auto map = [&](const std::string& path, const std::vector<ProfilePoint>& points) {
                try {
                    return MapProfile(points, sheet, run.Schedule.MiddleMm,
                                      adjusted.DieLength * 10.0, x)
                        .DeviationPercent;
                } catch (const BoltInputError& e) {
                    throw BoltInputError("--bump " + path + ": " + e.what());
                }
            };
            const std::vector<double> before = map(o.Bump[0], bumpBefore);
            const std::vector<double> after = map(o.Bump[1], bumpAfter);
            for (std::size_t k = 0; k < before.size(); ++k)
                bumpChange.push_back(after[k] - before[k]);
            if (bumpBolt > run.Schedule.Rows.size()) {
                throw BoltInputError("--bolt " + std::to_string(bumpBolt) +
                                     " is not on the die, which has " +
                                     std::to_string(run.Schedule.Rows.size()) + " bolts");
            }
        }
    } catch (const BoltInputError& e) {
        err << e.what() << '\n';
        return ExitInputRefused;
    }

    {
        try {
            const BoltNetwork network = NetworkFor(adjusted, choices.Fluid.Model);
            if (o.Sensitivity) {
                std::vector<double> lip(adjusted.LipOpening.begin() + 1,
                                        adjusted.LipOpening.begin() + 1 +
                                            static_cast<std::ptrdiff_t>(adjusted.DivisionCount));
                run.Sensitivity = ResponseAt(network, run.Schedule, lip, true).SlopePercentPerTurn;
            }
            if (!o.Bump.empty()) {
                SetTurns(run.Schedule, std::vector<double>(run.Schedule.Rows.size(), 0.0),
                         run.Settings.MinTurn);
                run.Bump = IdentifyBump(network, run.Schedule, bumpBolt, bumpTurns, bumpChange);
            } else if (run.Profile) {
                run.Measured =
                    ScheduleForMeasured(run.Schedule, network, run.Profile->DeviationPercent,
                                        targetPercent, run.Settings.MinTurn);
                run.Predicted = run.Measured->Predicted;
            } else {
                run.Predicted =
                    PredictOutflow(run.Schedule, network, run.Settings.MinTurn, !o.ClassicTargets);
            }
        } catch (const ArithmeticFault& e) {
            messages.ShowMessage(e.BoxText());
            if (!e.Explanation().empty()) messages.ShowMessage(e.Explanation());
            return ExitArithmeticFault;
        } catch (const SensitivityNotSettled& e) {
            err << e.what() << '\n';
            return ExitNotConverging;
        } catch (const BoltInputError& e) {
            err << e.what() << '\n';
            return ExitInputRefused;
        }
    }

    const std::string table = run.Bump ? BumpTable(run) : TableText(run);
    const std::string json = ScheduleJson(run, adjusted);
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
        (toStandardOutput(o.Json) + toStandardOutput(o.Csv) > 0 ? err : out) << table;
    } else {
        write(o.Table, table);
        out << "Bolt schedule: " << AbsolutePath(o.Table) << '\n';
    }
    write(o.Csv, run.Bump ? BumpCsv(run) : ScheduleCsv(run.Schedule, run.Settings.LeadMm));
    if (run.Bump) write(o.InfluenceOut, BumpInfluenceCsv(run));
    write(o.Json, json);
    if (!o.Plot.empty()) {
        std::string problem;
        if (!DrawPlot(json, o.Plot, problem)) {
            err << "Chart not drawn: " << problem << '\n';
            written = false;
        }
    }
    return written ? ExitDone : ExitReportFailed;
}

}  // namespace corvalith
