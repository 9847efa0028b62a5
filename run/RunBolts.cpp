/*
 * Turns one lip-bolt job into a schedule and the table, JSON and CSV that show it. RunBolts parses
 * the bolt files, runs the die's calculation, makes the schedule from the adjusted openings, maps
 * the thickness profiles onto its segments and lets Predict do the network's part. What they find
 * is gathered in one Run, and the writers above RunBolts only read it, so they must be called once
 * it is full and before its members are moved into the outcome. A refusal leaves at once with an
 * exit code and messages, without texts. Which of Run's optional members are set decides the
 * wording, the sections and the name of the targets.
 */
#include "run/RunBolts.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "fluid/FluidFields.h"
#include "fluid/Melt.h"
#include "report/Chars.h"
#include "run/JobJson.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

using Json = nlohmann::ordered_json;

// A text built with <<, without iostreams (which would add some hundred KB to
// the page's module).
class TextOut {
public:
    TextOut& operator<<(const std::string& text) {
        text_ += text;
        return *this;
    }
    TextOut& operator<<(const char* text) {
        text_ += text;
        return *this;
    }
    TextOut& operator<<(char c) {
        text_ += c;
        return *this;
    }
    // Takes the counts and indices, whatever their width. A char goes to the overload above
    // instead, which wins as an exact match that is no template, so '\n' is not written as 10.
    template <class Integer, class = std::enable_if_t<std::is_integral_v<Integer>>>
    TextOut& operator<<(Integer value) {
        text_ += std::to_string(value);
        return *this;
    }
    // Leaving this out would not stop a double: the template refuses it, but it would convert
    // silently to char.
    TextOut& operator<<(double) = delete;  // a figure is written by Fixed or ShortestText
    std::string str() const { return text_; }

private:
    std::string text_;
};

// A real in the shortest text that reads back to the same double.
std::string ShortestText(double value) {
    // The shortest text of a double has at most 24 characters, sign and exponent included, so 32
    // are enough. The string is built from the range up to end, which needs no terminating zero.
    char buffer[32];
    const auto [end, error] = ShortestChars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// Writes a figure with a fixed number of decimals. With 3 decimals the limit for zero is 0.0005,
// so -0.0004 gives "0.000" and -0.0006 gives "-0.001". An infinity takes the exponent form; a NaN
// fails both comparisons and is left to the last snprintf.
std::string Fixed(double value, int decimals) {
    // Below 1e12 the figure has some dozen digits before the point, so the few decimals asked for
    // here fit in 64 characters with room to spare.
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

// Right-aligns a cell. Text that fills its width or exceeds it still gets one space in front, so
// neighbouring columns cannot run together: in width 4, "12" becomes "  12" and "1234" becomes "
// 1234".
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? " " + text : std::string(width - text.size(), ' ') + text;
}

// The bare word for the CSV and the JSON, which programs read; DirectionText adds the explanation
// for people. The return after the switch serves a value outside the enumeration.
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

// Everything known about one job while RunBolts works on it. An empty optional means that this
// kind of run does not have the part, and the writers test for that before they dereference.
struct Run {
    // Borrowed from the job passed to RunBolts, so a Run must not outlive that call's argument.
    const BoltsSettings* Job = nullptr;
    // Starts as a copy of the job's settings; RunBolts then fills in the current openings and the
    // coupling, which the job gives separately.
    BoltSettings Settings;
    std::string DataFile;  // absolute, empty for the defaults
    CalculationInput Input;
    bool Converged = false;
    std::string Coupling;  // how the lip couples, for the table
    BoltSchedule Schedule;
    // Indexed by bolt first and segment second, the other way round from the printed table.
    std::optional<Matrix> Sensitivity;
    PredictedOutflow Predicted;
    // With a measured profile: the profile on the die and the schedule that evens it out.
    std::optional<MappedProfile> Profile;
    // Set by Predict, and only when Profile is, so code that finds Measured may dereference
    // Profile as well.
    std::optional<MeasuredSchedule> Measured;
    std::optional<BumpColumn> Bump;
    // A melt other than the fields' power law, and what chose it.
    std::optional<Melt> MeltLaw;
    std::string Material;
    std::optional<double> MeltTemperature;  // °C
    // With die temperatures: the melt's inlet temperature (°C) and the walls as given.
    std::optional<double> ThermalInlet;
    std::string ThermalWalls;
};

// The melt and the material it is taken from, as the fluid line gives them.
std::string MeltText(const Run& run) {
    // Needs MeltLaw to be set, which both callers check first. The temperature is mentioned only
    // along with a material: without one the parameters stand alone.
    std::string text = MeltParameters(*run.MeltLaw);
    if (run.Material.empty()) return text;
    text += " (material " + run.Material;
    if (run.MeltTemperature) text += " at " + ShortestText(*run.MeltTemperature) + " \u00b0C";
    return text + ")";
}

// Writes the table of every run but a bump test, which has BumpTable. The heading and the closing
// sections are chosen by what the run holds, the rows of bolts in between are the same for each
// kind.
std::string TableText(const Run& run) {
    const BoltSettings& s = run.Settings;
    const BoltSchedule& schedule = run.Schedule;
    TextOut t;
    t << "Bolt schedule for "
      << (run.DataFile.empty() ? std::string("the window's default die") : run.DataFile) << '\n';
    // Lengths are held in mm and the gap per turn is shown in um, hence the factor 1000: 0.05 mm
    // per turn is printed as 50.0 um.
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
    // Measured is asked before Predicted.Solved because a run with a profile fills Predicted too,
    // and its turns aim at the profile and not at uniform outflow.
    if (run.Measured) {
        t << "Target: the measured thickness profile from " << run.Job->Measured->Shown
          << " evened out to "
          << (!run.Job->Target ? std::string("a flat profile")
                               : "the profile of " + run.Job->Target->Shown)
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
    } else if (run.ThermalInlet) {
        t << "Target: the adjusted lip openings of the run with die temperatures (melt at "
          << ShortestText(*run.ThermalInlet) << " \u00b0C, walls " << run.ThermalWalls << "),\n"
          << interpolation
          << " between the segment middles; the turns set the bolts to them. The bolts' network "
             "has no\nheat balance: no outflow is predicted after the turns and they are not "
             "solved for it.\n";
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
    // The file is asked before the list, in the same order as RunBolts picks the openings, so the
    // line names the source really used.
    t << "Current: "
      << (run.Job->Current         ? "from " + run.Job->Current->Shown
          : run.Job->CurrentByBolt ? std::string("as given, one opening per bolt")
                                   : std::string("the initial lip height at every bolt"))
      << '\n';
    t << "Coupling: " << run.Coupling;
    // Condition has a value only for coupled bolts as far as this text is concerned: it also
    // switches on the remark about coupled travels further down.
    if (schedule.Condition) t << " (condition number " << Fixed(*schedule.Condition, 2) << ")";
    t << '\n';
    t << "Turns smaller than " << ShortestText(s.MinTurn) << " are marked leave.\n\n";
    t << "gap_change_um: the change of the opening wanted at the bolt (target - current); "
         "travel_um:\nthe bolt's own travel, turns x lead"
      << (schedule.Condition ? " (coupled: the bolts' travels together make the gap changes)" : "")
      << ".\n\n";
    // The widths given to Padded in the loop below are those of these headings, leading spaces
    // included: 4, 9, 12, 11, 15, 11, 10 and 9. Change a heading and its width together.
    t << "bolt     x_mm  current_mm  target_mm  gap_change_um  travel_um     turns  degrees  "
         "direction\n";
    // Travel comes from the turns and not from the wanted gap change, from which it differs by
    // transmission and coupling. A quarter turn at 1.5 mm per revolution is 0.25 * 1.5 * 1000 =
    // 375.0 um.
    for (const BoltRow& r : schedule.Rows) {
        t << Padded(std::to_string(r.Bolt), 4) << Padded(Fixed(r.XMm, 1), 9)
          << Padded(Fixed(r.CurrentMm, 4), 12) << Padded(Fixed(r.TargetMm, 4), 11)
          << Padded(Fixed(r.ChangeUm, 1), 15) << Padded(Fixed(r.Turns * s.LeadMm * 1000.0, 1), 11)
          << Padded(Fixed(r.Turns, 3), 10) << Padded(Fixed(r.Degrees, 0), 9) << "  "
          << DirectionText(r.Direction) << '\n';
    }
    const PredictedOutflow& p = run.Predicted;
    // A run with die temperatures enters neither branch: Predict was not called for it, so
    // Predicted still holds its defaults and must not be shown as a result.
    if (run.Measured) {
        const MeasuredSchedule& m = *run.Measured;
        t << "\nMeasured and predicted after these turns, % of the mean thickness (the "
             "network's change\nwith the turns added to what is measured): largest deviation "
             "from the target\n"
          << Fixed(m.MeasuredLargest, 3) << " % measured, " << Fixed(m.PredictedLargest, 3)
          << " % predicted\n";
        t << "segment     x_mm  sheet_mm  measured_pct  predicted_pct  target_pct\n";
        // Segments are numbered from 1 in print and from 0 in the vectors. The middles, the sheet
        // positions and the three percentages are all indexed by the same k, so they need one
        // entry per segment.
        for (std::size_t k = 0; k < m.MeasuredPercent.size(); ++k) {
            t << Padded(std::to_string(k + 1), 7) << Padded(Fixed(schedule.MiddleMm[k], 1), 9)
              << Padded(Fixed(run.Profile->SheetMm[k], 1), 10)
              << Padded(Fixed(m.MeasuredPercent[k], 3), 14)
              << Padded(Fixed(m.PredictedPercent[k], 3), 15)
              << Padded(Fixed(m.TargetPercent[k], 3), 12) << '\n';
        }
    } else if (!run.ThermalInlet) {
        t << "\nPredicted outflow after these turns (a forward run of the converged network with "
             "the lip so set):\nlargest deviation "
          << Fixed(p.LargestPercent, 3) << " % of the mean outflow, at segment " << p.LargestSegment
          << '\n';
        // TargetsLargestPercent is used only when the turns were solved, since only then are there
        // two sets of turns to compare; ScheduleJson writes null for it otherwise.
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
        // Prints the matrix transposed: k runs down the segments, j across the bolts, and the
        // value is m[j][k].
        for (std::size_t k = 0; k < schedule.MiddleMm.size(); ++k) {
            t << Padded(std::to_string(k + 1), 7) << Padded(Fixed(schedule.MiddleMm[k], 1), 9);
            for (std::size_t j = 0; j < m.size(); ++j) t << Padded(Fixed(m[j][k], 3), 8);
            t << '\n';
        }
    }
    return t.str();
}

// The bump test's counterpart of TableText. It dereferences both the fitted column in run.Bump and
// the request in Job->Bump, so it may be called only after Predict has identified the column.
std::string BumpTable(const Run& run) {
    const BumpColumn& b = *run.Bump;
    const BoltSchedule& schedule = run.Schedule;
    TextOut t;
    t << "Bump test of bolt " << b.Bolt << " for "
      << (run.DataFile.empty() ? std::string("the window's default die") : run.DataFile) << '\n';
    t << Fixed(b.Turns, 3) << " turns, profiles " << run.Job->Bump->Before.Shown << " (before) and "
      << run.Job->Bump->After.Shown << " (after); " << schedule.Rows.size() << " bolts at "
      << Fixed(run.Settings.PitchMm, 2) << " mm pitch from " << Fixed(run.Settings.FirstMm, 2)
      << " mm, " << Fixed(schedule.GapPerTurnMm * 1000.0, 1) << " um of gap per turn\n";
    t << "The column: gap change at each bolt per unit advance of bolt " << b.Bolt
      << " (its own entry 1), fitted through\nthe network converged to 1e-10 at the current "
         "openings (forward runs with the turns applied);\nmodel: the column of the coupling "
         "given, "
      << run.Coupling << ".\n\n";
    t << "bolt     x_mm  measured     model\n";
    // This loop runs over bolts, so it takes positions from the schedule's rows; the one further
    // down runs over segments and takes them from MiddleMm. The two counts need not be equal.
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
    // Only names the destination. The matrix itself is handed back as text in InfluenceCsv, and
    // RunBolts does not write it to a file.
    if (!run.Job->Bump->InfluenceOut.empty()) {
        t << "\nThe influence matrix with this column: " << run.Job->Bump->InfluenceOut
          << " (give it to --influence)\n";
    }
    return t.str();
}

// The coupling the schedule holds with the bump's column in place of the model's.
std::string BumpInfluenceCsv(const Run& run) {
    // A copy, so the schedule keeps the coupling it was computed with. Rows are the bolts where
    // the gap changes, columns the bolts that are turned.
    Matrix a = run.Schedule.Influence;
    // Bolts count from 1: for bolt 3, column 2 is replaced. RunBolts has refused a bolt number
    // beyond the last row by the time this is called.
    const std::size_t k = run.Bump->Bolt - 1;
    for (std::size_t i = 0; i < a.size(); ++i) a[i][k] = run.Bump->Measured[i];
    std::string csv;
    for (const auto& row : a) {
        // Entries are written in the shortest exact form and not rounded as in the table, so
        // reading the text back gives the same doubles.
        for (std::size_t j = 0; j < row.size(); ++j)
            csv += (j == 0 ? "" : ",") + ShortestText(row[j]);
        csv += '\n';
    }
    return csv;
}

// One row per segment with the responses per turn. The fitted column itself is not in here: it is
// in the JSON and, within the whole matrix, in BumpInfluenceCsv.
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

// The table's rows with unrounded figures, for further calculation. The lead is passed in because
// a row holds turns but not the bolt's travel, which is turns * lead * 1000 in um.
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

// The order of the tests matters. A bump test comes first, as it does in Predict, and a profile is
// asked before Solved because such a run also fills Predicted. The strings are part of the JSON's
// contents, so readers depend on them.
const char* TargetsName(const Run& run) {
    return run.Bump               ? "bump-test"
           : run.ThermalInlet     ? "thermal-adjusted-openings"
           : run.Measured         ? "measured-profile"
           : run.Predicted.Solved ? "uniform-outflow"
                                  : "adjusted-openings";
}

// Writes the run as JSON with keys in the order assigned here, which ordered_json preserves. Some
// absent values are written as null, while "thermal", "bump", "measured" and "sensitivity" are
// left out altogether when the run has none.
std::string ScheduleJson(const Run& run, const ProblemData& adjusted) {
    const BoltSettings& s = run.Settings;
    const BoltSchedule& schedule = run.Schedule;
    Json json;
    json["format"] = "corvalith-bolts";
    json["version"] = 1;
    // ordered_json keeps its members in a vector, so adding a key to json can invalidate this
    // reference. Finish with input before the next key of json is touched; the same goes for bolts
    // below.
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
    // Replaces the whole object made above, so with a melt law the power-law fields do not appear
    // beside it.
    if (run.MeltLaw) input["fluid"] = {{"model", ModelName(*run.MeltLaw)}, {"text", MeltText(run)}};
    input["converged"] = run.Converged;
    input["targets"] = TargetsName(run);
    input["interpolation"] = s.Interpolation == LipInterpolation::Linear ? "linear" : "cubic";
    input["current_file"] = run.Job->Current ? Json(run.Job->Current->Shown) : Json(nullptr);
    // The nulls are set first so that both keys exist in any case and keep their places; the
    // values overwrite them where the job has them.
    input["neighbour"] = Json(nullptr);
    input["influence_file"] = Json(nullptr);
    if (run.Job->Neighbour) input["neighbour"] = *run.Job->Neighbour;
    if (run.Job->Influence) input["influence_file"] = run.Job->Influence->Shown;
    if (run.ThermalInlet) {
        input["thermal"] = {{"melt_temperature", *run.ThermalInlet}, {"walls", run.ThermalWalls}};
    }

    // Lengths of the die's data become mm by a factor of 10: a DieLength of 120 is written as
    // 1200.
    json["die_length_mm"] = adjusted.DieLength * 10.0;
    json["gap_per_turn_mm"] = schedule.GapPerTurnMm;
    json["condition_number"] = schedule.Condition ? Json(*schedule.Condition) : Json(nullptr);
    json["segments"] = {{"middle_mm", schedule.MiddleMm},
                        {"adjusted_opening_mm", schedule.AdjustedOpeningMm}};
    Json& bolts = json["bolts"];
    // Makes the value an array before anything is added, so that a schedule without rows would
    // give [] and not null.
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
    // A bump test predicts nothing, nor does a run with die temperatures.
    json["predicted"] = nullptr;
    if (!run.Bump && !run.ThermalInlet) {
        // Assigning by key turns the null just stored into an object. Without this branch the null
        // stays, which tells a reader that nothing was predicted.
        Json& predicted = json["predicted"];
        predicted["deviation_percent"] = p.DeviationPercent;
        predicted["largest_deviation_percent"] = p.LargestPercent;
        predicted["largest_segment"] = p.LargestSegment;
        // The turns towards the adjusted openings are given for comparison only when the final
        // turns were solved; otherwise they are null, like their deviation.
        predicted["target_turns"] = p.Solved ? Json(p.TargetTurns) : Json(nullptr);
        predicted["targets_largest_deviation_percent"] =
            p.Solved ? Json(p.TargetsLargestPercent) : Json(nullptr);
    }
    if (run.Bump) {
        const BumpColumn& b = *run.Bump;
        json["bump"] = {{"before_file", run.Job->Bump->Before.Shown},
                        {"after_file", run.Job->Bump->After.Shown},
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
        measured["file"] = run.Job->Measured->Shown;
        measured["target_file"] = run.Job->Target ? Json(run.Job->Target->Shown) : Json(nullptr);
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
    // File names come from outside and may hold bytes that are not UTF-8. By default dump throws
    // on those; with replace it writes the replacement character, so the JSON is still made.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// A file read by `parse`; false, with the message, when it is refused.
template <typename Parse>
bool ReadBoltsFile(const BoltsFile& file, std::vector<std::string>& messages, const Parse& parse) {
    // A file that could not be read is refused before its text is parsed, with a message such as
    // "--current cur.csv: the file is missing". The parsed result leaves through what the callable
    // captures.
    if (!file.Problem.empty()) {
        messages.push_back(file.Name + ": the file " + file.Problem);
        return false;
    }
    // Only BoltInputError counts as a refusal of the file; any other exception passes through to
    // the caller.
    try {
        parse(file.Text);
    } catch (const BoltInputError& e) {
        messages.push_back(file.Name + ": " + e.what());
        return false;
    }
    return true;
}

// The network's part: the sensitivity, the bump's column, the measured
// profile's turns or the predicted outflow.
void Predict(Run& run, const ProblemData& adjusted, const std::optional<Melt>& melt,
             const std::vector<double>& bumpChange, const std::vector<double>& targetPercent) {
    // One network, built from the adjusted die and the melt, serves the sensitivity and whichever
    // of the three branches below applies.
    const BoltNetwork network = NetworkFor(adjusted, melt);
    if (run.Job->Sensitivity) {
        // The openings of the segments start at index 1 of LipOpening, so element 0 is skipped and
        // DivisionCount elements are copied: with 20 divisions, elements 1 to 20.
        std::vector<double> lip(
            adjusted.LipOpening.begin() + 1,
            adjusted.LipOpening.begin() + 1 + static_cast<std::ptrdiff_t>(adjusted.DivisionCount));
        run.Sensitivity = ResponseAt(network, run.Schedule, lip, true).SlopePercentPerTurn;
    }
    if (run.Job->Bump) {
        // A bump test prescribes no turns, so one zero per bolt is set before the column is
        // fitted. The rows stay, since the table and the JSON still need the bolts' positions.
        SetTurns(run.Schedule, std::vector<double>(run.Schedule.Rows.size(), 0.0),
                 run.Settings.MinTurn);
        run.Bump = IdentifyBump(network, run.Schedule, run.Job->Bump->Bolt, run.Job->Bump->Turns,
                                bumpChange);
    } else if (run.Profile) {
        // The prediction is copied out of the measured schedule as well, so that the JSON and the
        // outcome find it in Predicted as for other runs.
        run.Measured = ScheduleForMeasured(run.Schedule, network, run.Profile->DeviationPercent,
                                           targetPercent, run.Settings.MinTurn);
        run.Predicted = run.Measured->Predicted;
    } else {
        run.Predicted =
            PredictOutflow(run.Schedule, network, run.Settings.MinTurn, !run.Job->ClassicTargets);
    }
}

}  // namespace

// Does the cheap checks first and the calculation after them. Each later stage needs the one
// before: the bolt count needs the die's length, the schedule needs openings and coupling, the
// profiles need the schedule's segments, and the network's part needs all of these.
BoltsOutcome RunBolts(const BoltsJob& job) {
    BoltsOutcome out;
    const BoltsSettings& o = job.Bolts;
    Run run;
    run.Job = &o;
    run.Settings = o.Bolts;
    // Adds the message and sets the code on the shared out, then returns a copy of it for the
    // caller to return. Messages gathered earlier are kept.
    const auto refuse = [&](int code, const std::string& text) {
        out.Messages.push_back(text);
        out.ExitCode = code;
        return out;
    };
    // For the places where ReadBoltsFile has already added the message; using refuse there would
    // show a second one.
    const auto refused = [&] {
        out.ExitCode = ExitInputRefused;
        return out;
    };

    if (job.Options.Thermal && (o.Measured || o.Bump || o.Sensitivity)) {
        return refuse(ExitUsage,
                      "a measured profile, a bump test and the sensitivity do not take die "
                      "temperatures yet: the bolts' network has no heat balance");
    }
    // The files first: a refusal must not wait for the calculation.
    std::optional<std::vector<MeasuredOpening>> measured;
    // Holds the matrix given as a value until a file, if there is one, replaces it. The file thus
    // wins when both are given, and the names chosen further down follow the same rule.
    Matrix influence = o.InfluenceMatrix.value_or(Matrix());
    if (o.Current && !ReadBoltsFile(*o.Current, out.Messages, [&](std::string_view text) {
            measured = ReadCurrentOpenings(text);
        }))
        return refused();
    if (o.Influence && !ReadBoltsFile(*o.Influence, out.Messages, [&](std::string_view text) {
            influence = ReadInfluenceMatrix(text);
        }))
        return refused();
    std::vector<ProfilePoint> profile;
    std::vector<ProfilePoint> targetProfile;
    std::vector<ProfilePoint> bumpBefore;
    std::vector<ProfilePoint> bumpAfter;
    const auto readProfile = [&](const BoltsFile& file, std::vector<ProfilePoint>& into) {
        return ReadBoltsFile(file, out.Messages,
                             [&](std::string_view text) { into = ReadThicknessProfile(text); });
    };
    if (o.Measured && !readProfile(*o.Measured, profile)) return refused();
    if (o.Bump &&
        (!readProfile(o.Bump->Before, bumpBefore) || !readProfile(o.Bump->After, bumpAfter)))
        return refused();
    // A target profile is read only together with a measured one; alone it has no effect on the
    // run and is not even checked.
    if (o.Measured && o.Target && !readProfile(*o.Target, targetProfile)) return refused();
    if (job.DataFileUnreadable) return refuse(ExitInputRefused, DataFileCanNotOpenMessage);

    RunOptions options = job.Options;
    // Overrides what the caller put into Converged, since the bolts' own setting decides it.
    options.Converged = !o.ClassicTargets;
    // The fields win over the data text when both are given. The unit index belongs to the fields
    // and is not passed with a text.
    const RunOutcome calculation =
        job.Fields ? CalculateFields(*job.Fields, job.UnitIndex, job.Separator, options)
                   : CalculateDataText(job.DataText, job.Separator, options);
    // Messages are taken over on success too, so that anything the calculation reports reaches the
    // user along with the schedule.
    out.Messages.insert(out.Messages.end(), calculation.Messages.begin(),
                        calculation.Messages.end());
    if (calculation.ExitCode != ExitDone) {
        out.ExitCode = calculation.ExitCode;
        return out;
    }
    const ProblemData& adjusted = calculation.Record.End;
    out.DieLengthMm = adjusted.DieLength * 10.0;
    run.DataFile = calculation.Record.DataFile;
    run.Input = calculation.Record.Input;
    run.MeltLaw = options.Fluid.Model;
    // A melt's network is always solved to 1e-10.
    run.Converged = options.Converged || run.MeltLaw.has_value();
    run.Material = options.Fluid.Material;
    run.MeltTemperature = options.Fluid.MeltTemperature;
    if (options.Thermal) {
        run.ThermalInlet = options.Thermal->Input.InletTemperature;
        run.ThermalWalls = options.Thermal->WallsGiven;
    }

    try {
        // The count is needed before the schedule exists, to check the number of openings and to
        // size the neighbour matrix.
        const std::size_t bolts =
            BoltPositions(run.Settings.FirstMm, run.Settings.PitchMm, out.DieLengthMm).size();
        if (measured) {
            // Caught here and not by the outer handler so that the message can name the file the
            // openings came from.
            try {
                run.Settings.CurrentMm = OpeningsByBolt(*measured, bolts);
            } catch (const BoltInputError& e) {
                return refuse(ExitInputRefused, o.Current->Name + ": " + e.what());
            }
        } else if (o.CurrentByBolt) {
            // The list must match the die exactly: 9 values on a die with 12 bolts are refused
            // with "current: 9 openings for 12 bolts".
            if (o.CurrentByBolt->size() != bolts) {
                return refuse(ExitInputRefused,
                              "current: " + std::to_string(o.CurrentByBolt->size()) +
                                  " openings for " + std::to_string(bolts) +
                                  (bolts == 1 ? " bolt" : " bolts"));
            }
            run.Settings.CurrentMm = *o.CurrentByBolt;
        }
        run.Coupling = "none (each bolt moves the lip at itself only)";
        // Neighbour coupling takes precedence over a matrix. Coupling is the text for the table,
        // so it must change along with Settings.Influence.
        if (o.Neighbour) {
            run.Settings.Influence = NeighbourInfluence(bolts, *o.Neighbour);
            run.Settings.InfluenceSource = o.NeighbourName;
            run.Coupling = "neighbours " + o.NeighbourText;
        } else if (o.Influence || o.InfluenceMatrix) {
            run.Settings.Influence = influence;
            run.Settings.InfluenceSource = o.Influence ? o.Influence->Name : "influence";
            run.Coupling = "measured, " + (o.Influence ? o.Influence->Shown : "as given");
        }
        // Comes after the current openings and the coupling have been put into the settings,
        // because it computes the rows from them.
        run.Schedule = ComputeBoltSchedule(adjusted, run.Settings);
    } catch (const BoltInputError& e) {
        return refuse(ExitInputRefused, e.what());
    }
    std::vector<double> targetPercent;
    std::vector<double> bumpChange;
    try {
        // The bolts' positions in mm, taken from the finished schedule so that the profiles are
        // mapped for the same bolts as the rows.
        std::vector<double> x;
        for (const BoltRow& row : run.Schedule.Rows) x.push_back(row.XMm);
        // Maps a profile onto the schedule's segments. An error is thrown again with the file's
        // name in front, as up to three files pass through here and the outer handler cannot tell
        // them apart.
        const auto map = [&](const BoltsFile& file, const std::vector<ProfilePoint>& points) {
            try {
                return MapProfile(points, o.Sheet, run.Schedule.MiddleMm, out.DieLengthMm, x);
            } catch (const BoltInputError& e) {
                throw BoltInputError(file.Name + ": " + e.what());
            }
        };
        if (o.Measured) {
            run.Profile = map(*o.Measured, profile);
            // Stays empty without a target file, which stands for evening out to a flat profile.
            if (o.Target) targetPercent = map(*o.Target, targetProfile).DeviationPercent;
        }
        if (o.Bump) {
            const std::vector<double> before = map(o.Bump->Before, bumpBefore).DeviationPercent;
            const std::vector<double> after = map(o.Bump->After, bumpAfter).DeviationPercent;
            // Both profiles are mapped onto the same segments, so they can be subtracted one by
            // one: from -0.5 % before to 1.5 % after is a change of 2.0.
            for (std::size_t k = 0; k < before.size(); ++k)
                bumpChange.push_back(after[k] - before[k]);
            // Can be checked only now that the number of bolts is known, and must be before
            // Predict, since the bolt number later selects a column of the influence matrix.
            if (o.Bump->Bolt > run.Schedule.Rows.size()) {
                throw BoltInputError("--bolt " + std::to_string(o.Bump->Bolt) +
                                     " is not on the die, which has " +
                                     std::to_string(run.Schedule.Rows.size()) + " bolts");
            }
        }
    } catch (const BoltInputError& e) {
        return refuse(ExitInputRefused, e.what());
    }

    // With die temperatures the turns that set the bolts to the targets stand:
    // the bolts' network would undo the temperatures' effect.
    try {
        if (!run.ThermalInlet)
            Predict(run, adjusted, options.Fluid.Model, bumpChange, targetPercent);
    } catch (const ArithmeticFault& e) {
        // The fault's text and, where there is one, its explanation become separate messages, so
        // refuse with its single text does not fit here.
        out.Messages.push_back(e.BoxText());
        if (!e.Explanation().empty()) out.Messages.push_back(e.Explanation());
        out.ExitCode = ExitArithmeticFault;
        return out;
    } catch (const SensitivityNotSettled& e) {
        return refuse(ExitNotConverging, e.what());
    } catch (const BoltInputError& e) {
        return refuse(ExitInputRefused, e.what());
    }

    // The texts are made while run is still whole. The moves below empty its schedule and results,
    // so a writer called after them would find nothing to print.
    out.Table = run.Bump ? BumpTable(run) : TableText(run);
    out.Json = ScheduleJson(run, adjusted);
    out.Csv = run.Bump ? BumpCsv(run) : ScheduleCsv(run.Schedule, run.Settings.LeadMm);
    if (run.Bump) out.InfluenceCsv = BumpInfluenceCsv(run);
    out.Targets = TargetsName(run);
    out.Schedule = std::move(run.Schedule);
    out.Sensitivity = std::move(run.Sensitivity);
    out.Predicted = std::move(run.Predicted);
    out.Profile = std::move(run.Profile);
    out.MeasuredResult = std::move(run.Measured);
    out.Bump = std::move(run.Bump);
    return out;
}

// Lets rows given as values go through the same checks as a profile file, by writing them as CSV
// and reading that once.
std::string ProfileRowsText(const std::string& name, const std::vector<std::vector<double>>& rows) {
    std::string csv;
    // With %.17g a double takes at most 24 characters, so a line needs about 50 with its comma and
    // newline.
    char line[96];
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != 2) {
            throw JobRefused(name + ": row " + std::to_string(r + 1) +
                             " must be (position_mm, thickness_um)");
        }
        // Seventeen significant digits are enough for each double to read back unchanged.
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", rows[r][0], rows[r][1]);
        csv += line;
    }
    try {
        // The points are discarded: this call serves only to throw if the reader refuses the text.
        ReadThicknessProfile(csv);
    } catch (const BoltInputError& e) {
        std::string message = e.what();
        if (message.rfind("line ", 0) == 0) message.replace(0, 5, "row ");
        throw JobRefused(name + ": " + message);
    }
    return csv;
}

}  // namespace corvalith
