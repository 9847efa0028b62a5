// The extension inside the Python package `corvalith`: one calculation per
// call, the same run the command line makes.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <cstdio>
#include <utility>
#include <variant>

#include "corvalith/Version.h"
#include "report/Chars.h"
#include "run/ArgumentText.h"
#include "run/DesignReport.h"
#include "run/JobJson.h"
#include "run/MeltChoice.h"
#include "run/RunBolts.h"
#include "run/RunDesign.h"
#include "run/RunFitFluid.h"
#include "run/RunMaterials.h"
#include "run/RunOutcome.h"
#include "thermal/ZoneFile.h"

namespace py = pybind11;

namespace {

constexpr const char* CalculateDoc =
    R"(Calculates one T-die as corvalith-cli does and returns the outcome.

data       the text of a 17-line data file (str, or bytes as read from the
           file); "" calculates the window's default die (viscosity in Pa.s)
separator  the decimal separator of the fields and the report, "." or ","
name       the data file's name, as the message for a text that is not a
           data file names it
The fluid, as corvalith-cli's options choose it (the window and a data file
alone keep the window's fluid: lines 14 to 16 of a data file are ignored):
viscosity       standard viscosity, in the data file's viscosity unit
shear_rate      standard shear rate, 1/s
flow_index      flow index of the power-law fluid
fluid_from_file take lines 14 to 16 of the data file
material        a built-in material's name; temperature (degC) shifts it
melt            a melt as a dict of a materials file entry's keys ("model",
                "zero_shear_viscosity", "critical_stress", "flow_index", ...,
                "reference_temperature", "temperature_shift"; "name"
                defaults to "melt"); temperature (degC) shifts it
converged       iterate the network to a settlement tolerance of 1e-10
                instead of the window's 0.001
Die temperatures, as corvalith-cli's --melt-temperature (docs/thermal.md):
melt_temperature  melt temperature at the die inlet, degC (needs material
                  or melt with a temperature law; the melt is taken there)
wall_temperature  one wall temperature, degC; or
zones             the path of a zones file (CSV: body, from_mm, to_mm,
                  set_point_c); or
adiabatic         insulated walls
density, heat_capacity, conductivity  the melt's, SI (defaults 760 kg/m3,
                  2600 J/(kg K), 0.22 W/(m K), or the entry's)
A value out of range raises ValueError naming the argument (for melt, the
key, as a materials file's entry is refused).

The dict holds:
  exit_code          corvalith-cli's exit code (0 finished, 1 input refused,
                     2 arithmetic fault, 4 not converging)
  report             the report as the command line writes it (CR LF);
                     "" when none is written
  messages           list of the messages shown, in order
  pressure_unit      "MPa" or "kgf/cm2" ("" before the first settlement)
  total_pressure     die pressure before adjustment, in pressure_unit
  uniformity_before  1 - RMS of the flow deviations before adjustment
and NumPy arrays, one value per segment, inlet first (empty when the run
did not get that far):
  position                        cm, middle of each segment
  lip_opening_before/_after       cm
  outflow_before/_after           cm3/s
  flow_deviation_before/_after    fraction of the mean outflow
  retention_time                  s, after adjustment
  inlet_side_pressure_before/_after, middle_pressure_before/_after,
  slit2_entry_pressure_before/_after, lip_entry_pressure_before/_after
                                  in pressure_unit
and thermal: None, or with melt_temperature once finished a dict of
  inlet_pressure_mpa, isothermal_inlet_pressure_mpa (after adjustment),
  entry_temperature_c, exit_temperature_c (arrays per segment, degC) and
  manifold_temperature_c (array per node, degC)

The calculation runs without the GIL, so threads calculate in parallel.)";

constexpr const char* DesignDoc =
    R"(Designs the slit(1) profile (and manifold) with which every segment of
the die lets out Q/N, as corvalith-cli design does, and returns the outcome.

data, separator, name and the fluid arguments as for calculate().
manifold       "taper" (the die's radii) or "constant-shear" (each manifold
               piece's wall shear rate equal to slit(1)'s)
path           "straight" (pieces one segment width long) or "inclined"
               (along the preland's back edge, as in a coat hanger)
slit1_end      slit(1) length of the last segment at its middle, cm
               (default: the die's at its end); or
inlet_pressure the inlet pressure, MPa
radius_min     constant-shear: smallest manifold radius, cm
radius_inlet   constant-shear: the inlet radius the rule is scaled to, cm
The die-temperature arguments as for calculate(): the die is then designed
for its temperatures (designed again until its slit(1) lengths settle, as
corvalith-cli design --melt-temperature does), and design holds "thermal".
A value out of range raises ValueError naming the argument.

The dict holds:
  exit_code   0 designed, 1 input refused or no design exists, 2 arithmetic
              fault
  messages    list of the messages shown, in order
  design      what corvalith-cli design --json writes (a dict; None when no
              design was made): the die, the inlet pressure, one entry per
              segment, the forward check, the robustness over the flow index
              and the nearest straight tapers (docs/json-schema.md))";

constexpr const char* BoltsDoc =
    R"(Turns the adjusted lip openings of one calculation into a schedule of
lip-bolt turns, as corvalith-cli bolts does, and returns the outcome.

data, separator, name and the fluid arguments as for calculate(). The
targets are the adjusted openings of the network iterated to 1e-10, and the
turns are then solved for uniform outflow through that network (as the
command line does; converged=True is that default); classic_targets=True
takes the report's openings (settled to 0.001) and the turns that set them.
measured       a gauge scanner's thickness profile as rows (position mm from
               the centre line, thickness um): the turns that take it to
               flat, or to target (rows alike), as corvalith-cli bolts
               --measured does; full_width, sheet_width, neck_in and trim
               map it onto the die as --full-width, --sheet-width, --neck-in
               and --trim do. A row refused raises ValueError naming it.
pitch          distance between bolts, mm
first          position of bolt 1 from the inlet end, mm
lead           bolt travel per revolution, mm
transmission   gap change per unit of bolt travel, in (0, 1]
min_turn       changes of fewer turns are marked "leave"
interpolate    "linear" or "cubic" (monotone) between segment middles
current        the openings now, mm, one per bolt in bolt order (default:
               the initial lip height at every bolt)
neighbour      gap change at the 1st, 2nd, ... neighbour per unit advance
influence      a measured square matrix: gap change at bolt i (row) per
               unit advance of bolt j (column); excludes neighbour
sensitivity    add each bolt's change of every segment's outflow per turn
The die-temperature arguments as for calculate(): the targets are then the
adjusted openings of the run with die temperatures and the turns are set to
them; no outflow is predicted, and measured and sensitivity are refused.
A value out of range raises ValueError naming the argument.

The dict holds exit_code (0 done, 1 refused, 2 arithmetic fault, 4 not
converging), messages, and once the schedule is made: gap_per_turn_mm,
condition_number (None when uncoupled), die_length_mm, NumPy arrays of
bolt, x_mm, current_mm, target_mm, change_um, advance_mm, turns, degrees
and travel_um (one value per bolt), direction (list of "out", "in" or "leave"),
middle_mm, adjusted_opening_mm and predicted_deviation_percent (the outflow
after the turns, % of the mean; one per segment), largest_deviation_percent,
targets ("uniform-outflow" or "adjusted-openings") and sensitivity (an array
[bolt, segment]: the slope of the outflow, % of the mean per turn out, or
None); measured_percent, predicted_percent, target_percent and sheet_mm
(one per segment), measured_largest_percent, predicted_largest_percent and
halves_differ_percent (None unless full_width): None without measured.)";

constexpr const char* MaterialsDoc =
    R"(Lists the materials, built-in and from the materials file, as
corvalith-cli materials does.

materials_file  a materials file laid over the built-in materials (default:
                $XDG_CONFIG_HOME/corvalith/materials.json)

The dict holds exit_code (0, or 1 when the materials file cannot be used:
the built-in materials are listed all the same), text (the command line's
lines), messages, and materials: one dict per material (name, model,
parameters, source, entry: the materials file entry, and where known
reference_temperature, temperature_range, shear_rate_range, shifts).)";

constexpr const char* FitFluidDoc =
    R"(Fits a viscosity law to a measured viscosity curve and makes a
materials entry of it, as corvalith-cli fit-fluid does.

file        a CSV of rows: shear rate (1/s), viscosity (Pa.s)[, temperature
            (degC)]
model       "power-law", "cross" or "carreau-yasuda"
name        the entry's name (default: the file's stem)
shear_rate  the power law's standard shear rate, 1/s (default: the
            geometric middle of the rows' shear rates)
range       (low, high): fit only the rows with low <= shear rate <= high
figure      also return the fitted curve over the rows
A value out of range raises ValueError naming the argument.

The dict holds exit_code (0 fitted, 1 the file refused), text (what the
command line prints), messages (warnings, or the refusal naming the file's
line), entry (the materials entry as a dict, ready for melt=; None when
refused) and figure (what corvalith-plot --fit draws, a dict; None unless
asked).)";

// The core's texts are bytes (UTF-8 in the messages); bytes that do not decode
// come through as surrogate escapes rather than failing the call.
py::str Text(const std::string& bytes) {
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
                                          "surrogateescape");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

py::array_t<double> Array(const std::vector<double>& values) {
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

void PutTable(py::dict& out, const corvalith::SegmentTable& table, const char* when) {
    const auto key = [when](const char* name) { return std::string(name) + "_" + when; };
    out[key("lip_opening").c_str()] = Array(table.LipOpening);
    out[key("outflow").c_str()] = Array(table.Outflow);
    out[key("flow_deviation").c_str()] = Array(table.FlowDeviation);
    out[key("inlet_side_pressure").c_str()] = Array(table.InletSidePressure);
    out[key("middle_pressure").c_str()] = Array(table.MiddlePressure);
    out[key("slit2_entry_pressure").c_str()] = Array(table.Slit2EntryPressure);
    out[key("lip_entry_pressure").c_str()] = Array(table.LipEntryPressure);
}

void CheckSeparator(const std::string& separator) {
    const std::string wrong = corvalith::DecimalSeparatorProblem(separator);
    if (!wrong.empty()) throw py::value_error("separator: " + wrong);
}

// 1e400 reaches us as infinity: told as the window tells a field that holds it.
void WithinDoubleRange(const char* argument, double value) {
    if (std::isinf(value))
        throw py::value_error(std::string(argument) + ": " + corvalith::BeyondDoubleRange);
}

double Checked(const char* argument, double value, std::string (*problem)(double)) {
    WithinDoubleRange(argument, value);
    const std::string wrong = problem(value);
    if (!wrong.empty()) throw py::value_error(std::string(argument) + ": " + wrong);
    return value;
}

std::string AnyTemperature(double value) {
    return std::isfinite(value) && value > -corvalith::ZeroCelsius
               ? std::string()
               : std::string("must lie above absolute zero");
}

// A value JSON cannot carry (a set, NaN, infinity, an integer beyond a
// double) goes as its text, which the entry reader then refuses naming the
// key; NumPy numbers go as the numbers they are.
py::object Writable(const py::handle& value) {
    if (py::isinstance<py::dict>(value)) {
        py::dict out;
        for (const auto& [key, item] : py::reinterpret_borrow<py::dict>(value))
            out[key] = Writable(item);
        return out;
    }
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        py::list out;
        for (const auto& item : value) out.append(Writable(item));
        return out;
    }
    if (py::isinstance<py::bool_>(value) || py::isinstance<py::str>(value) || value.is_none())
        return py::reinterpret_borrow<py::object>(value);
    if (py::isinstance<py::int_>(value)) {
        // An integer beyond the range of a double is no number the reader takes.
        PyLong_AsDouble(value.ptr());
        if (PyErr_Occurred() == nullptr) return py::reinterpret_borrow<py::object>(value);
        PyErr_Clear();
        return py::str(value);
    }
    if (py::isinstance<py::float_>(value) || py::hasattr(value, "__float__")) {
        const double number = py::cast<double>(value);
        if (std::isfinite(number)) return py::float_(number);
    }
    return py::str(value);
}

// A melt given as a dict of a materials file entry's keys, as JSON text.
std::string MeltJson(const py::dict& melt) {
    return py::cast<std::string>(py::module_::import("json").attr("dumps")(Writable(melt)));
}

// The entry read by the same reader as the file, so that it takes and
// refuses what the file does.
corvalith::Material MeltEntry(const py::dict& melt) {
    try {
        return corvalith::ReadMeltEntry(MeltJson(melt));
    } catch (const corvalith::FluidError& e) {
        throw py::value_error(e.what());
    }
}

corvalith::FluidSelection Fluid(std::optional<double> viscosity, std::optional<double> shearRate,
                                std::optional<double> flowIndex, bool fromFile,
                                const std::optional<std::string>& material,
                                const std::optional<py::dict>& melt,
                                std::optional<double> temperature) {
    corvalith::MeltChoice choice;
    choice.FromFile = fromFile;
    choice.MaterialName = material;
    if (melt) choice.EntryJson = MeltJson(*melt);
    const std::pair<std::optional<corvalith::ChoiceNumber>&, std::optional<double>> numbers[] = {
        {choice.Temperature, temperature},
        {choice.Viscosity, viscosity},
        {choice.ShearRate, shearRate},
        {choice.FlowIndex, flowIndex}};
    for (const auto& [chosen, given] : numbers) {
        if (given) chosen = corvalith::ChoiceNumber::Of(*given);
    }
    try {
        return corvalith::ResolveMeltChoice(choice, corvalith::BuiltInMaterials(), '.',
                                            corvalith::PythonMeltKeys);
    } catch (const corvalith::FluidError& e) {
        throw py::value_error(e.what());
    }
}

std::string TextOf(const py::object& data) {
    if (py::isinstance<py::bytes>(data) || py::isinstance<py::str>(data))
        return py::cast<std::string>(data);
    throw py::type_error("data must be str or bytes");
}

std::optional<double> AboveZero(const char* argument, std::optional<double> value) {
    if (value) WithinDoubleRange(argument, *value);
    if (value && !(std::isfinite(*value) && *value > 0.0))
        throw py::value_error(std::string(argument) + ": must be a number greater than zero");
    return value;
}

// The die-temperature arguments, checked; the melt is taken at the inlet temperature.
std::optional<corvalith::ThermalOptions> Thermal(
    std::optional<double> meltTemperature, std::optional<double> wallTemperature,
    const std::optional<std::string>& zones, bool adiabatic, std::optional<double> density,
    std::optional<double> heatCapacity, std::optional<double> conductivity,
    const std::optional<std::string>& material, const std::optional<py::dict>& melt,
    std::optional<double>& temperature);

py::dict Design(const py::object& data, const std::string& separator, const std::string& name,
                const std::string& manifold, const std::string& path,
                std::optional<double> slit1End, std::optional<double> inletPressure,
                std::optional<double> radiusMin, std::optional<double> radiusInlet,
                std::optional<double> viscosity, std::optional<double> shearRate,
                std::optional<double> flowIndex, bool fluidFromFile,
                const std::optional<std::string>& material, const std::optional<py::dict>& melt,
                std::optional<double> temperature,
                std::optional<double> meltTemperature, std::optional<double> wallTemperature,
                const std::optional<std::string>& zones, bool adiabatic,
                std::optional<double> density, std::optional<double> heatCapacity,
                std::optional<double> conductivity) {
    const std::string text = TextOf(data);
    CheckSeparator(separator);
    corvalith::DesignOptions design;
    if (manifold == "constant-shear") {
        design.Manifold = corvalith::ManifoldRule::ConstantShear;
    } else if (manifold != "taper") {
        throw py::value_error("manifold: must be \"taper\" or \"constant-shear\"");
    }
    if (path == "inclined") {
        design.Path = corvalith::ManifoldPath::Inclined;
    } else if (path != "straight") {
        throw py::value_error("path: must be \"straight\" or \"inclined\"");
    }
    if (slit1End && inletPressure) throw py::value_error("slit1_end: excludes inlet_pressure");
    design.Slit1End = AboveZero("slit1_end", slit1End);
    if (AboveZero("inlet_pressure", inletPressure))
        design.InletPressure = *inletPressure / corvalith::MpaPerGfCm2;
    design.RadiusMin = AboveZero("radius_min", radiusMin);
    design.RadiusInlet = AboveZero("radius_inlet", radiusInlet);
    if (design.Manifold == corvalith::ManifoldRule::Taper &&
        (design.RadiusMin || design.RadiusInlet))
        throw py::value_error("radius_min, radius_inlet: apply to manifold \"constant-shear\"");

    corvalith::RunOptions options;
    options.DataFileName = name;
    options.Thermal = Thermal(meltTemperature, wallTemperature, zones, adiabatic, density,
                              heatCapacity, conductivity, material, melt, temperature);
    options.Fluid =
        Fluid(viscosity, shearRate, flowIndex, fluidFromFile, material, melt, temperature);
    corvalith::DesignOutcome outcome;
    std::string json;
    {
        py::gil_scoped_release released;
        outcome = corvalith::DesignDataText(
            text.empty() ? std::nullopt : std::optional<std::string_view>(text), separator[0],
            options, design);
        if (outcome.Results) json = corvalith::DesignJsonWithTemperatures(*outcome.Results);
    }
    py::dict out;
    out["exit_code"] = outcome.ExitCode;
    py::list messages;
    for (const auto& message : outcome.Messages) messages.append(Text(message));
    out["messages"] = messages;
    out["design"] = json.empty() ? py::object(py::none())
                                 : py::module_::import("json").attr("loads")(Text(json));
    return out;
}

[[noreturn]] void Refused(const char* argument, const std::string& what) {
    throw py::value_error(std::string(argument) + ": " + what);
}

py::dict Bolts(const py::object& data, const std::string& separator, const std::string& name,
               double pitch, double first, double lead, double transmission, double minTurn,
               const std::string& interpolate, std::optional<std::vector<double>> current,
               std::optional<std::vector<double>> neighbour,
               std::optional<std::vector<std::vector<double>>> influence, bool sensitivity,
               std::optional<double> viscosity, std::optional<double> shearRate,
               std::optional<double> flowIndex, bool fluidFromFile,
               const std::optional<std::string>& material, const std::optional<py::dict>& melt,
               std::optional<double> temperature, bool converged, bool classicTargets,
               std::optional<std::vector<std::vector<double>>> measured,
               std::optional<std::vector<std::vector<double>>> wanted, bool fullWidth,
               std::optional<double> sheetWidth, std::optional<double> neckIn, double trim,
               std::optional<double> meltTemperature, std::optional<double> wallTemperature,
               const std::optional<std::string>& zones, bool adiabatic,
               std::optional<double> density, std::optional<double> heatCapacity,
               std::optional<double> conductivity) {
    using corvalith::Matrix;
    const std::string text = TextOf(data);
    CheckSeparator(separator);
    corvalith::BoltSettings settings;
    const std::pair<const char*, double> figures[] = {{"pitch", pitch},
                                                      {"first", first},
                                                      {"lead", lead},
                                                      {"transmission", transmission},
                                                      {"min_turn", minTurn}};
    for (const auto& [argument, value] : figures) WithinDoubleRange(argument, value);
    for (const double value : current.value_or(std::vector<double>()))
        WithinDoubleRange("current", value);
    for (const double value : neighbour.value_or(std::vector<double>()))
        WithinDoubleRange("neighbour", value);
    if (influence) {
        for (const auto& row : *influence) {
            for (const double value : row) WithinDoubleRange("influence", value);
        }
    }
    if (!(std::isfinite(pitch) && pitch > 0.0)) Refused("pitch", "must be a positive number of mm");
    if (!(std::isfinite(lead) && lead > 0.0)) Refused("lead", "must be a positive number of mm");
    if (!(std::isfinite(first) && first >= 0.0))
        Refused("first", "must be a number of mm from the inlet end (0 or more)");
    if (!(transmission > 0.0 && transmission <= 1.0)) Refused("transmission", "must lie in (0, 1]");
    if (!(std::isfinite(minTurn) && minTurn >= 0.0)) Refused("min_turn", "must be 0 or more");
    if (interpolate != "linear" && interpolate != "cubic")
        Refused("interpolate", "must be \"linear\" or \"cubic\"");
    settings.PitchMm = pitch;
    settings.FirstMm = first;
    settings.LeadMm = lead;
    settings.Transmission = transmission;
    settings.MinTurn = minTurn;
    settings.Interpolation = interpolate == "cubic" ? corvalith::LipInterpolation::MonotoneCubic
                                                    : corvalith::LipInterpolation::Linear;
    if (neighbour && influence) Refused("neighbour", "excludes influence");
    const auto ratio = [](double r) {
        return std::isfinite(r) && std::fabs(r) <= corvalith::MaxInfluenceRatio;
    };
    if (neighbour && !std::all_of(neighbour->begin(), neighbour->end(), ratio))
        Refused("neighbour", "must be gap ratios within +-10");
    if (influence) {
        for (const auto& row : *influence) {
            if (!std::all_of(row.begin(), row.end(), ratio))
                Refused("influence", "figures must lie within +-10");
        }
    }
    if (current) {
        for (const double opening : *current) {
            if (!(std::isfinite(opening) && opening > 0.0))
                Refused("current", "openings must be positive numbers of mm");
        }
    }

    corvalith::RunOptions options;
    options.DataFileName = name;
    options.Thermal = Thermal(meltTemperature, wallTemperature, zones, adiabatic, density,
                              heatCapacity, conductivity, material, melt, temperature);
    options.Fluid =
        Fluid(viscosity, shearRate, flowIndex, fluidFromFile, material, melt, temperature);
    if (converged && classicTargets) Refused("classic_targets", "excludes converged");
    // A profile as rows (position mm, thickness um), read as the file would be.
    const auto profileOf = [](const char* argument, const std::vector<std::vector<double>>& rows) {
        corvalith::BoltsFile file;
        file.Name = argument;
        file.Shown = argument;
        try {
            file.Text = corvalith::ProfileRowsText(argument, rows);
        } catch (const corvalith::JobRefused& e) {
            throw py::value_error(e.what());
        }
        return file;
    };
    corvalith::BoltsJob job;
    corvalith::BoltsSettings& bolts = job.Bolts;
    corvalith::SheetMap& sheet = bolts.Sheet;
    if (measured) {
        if (classicTargets) Refused("measured", "excludes classic_targets");
        bolts.Measured = profileOf("measured", *measured);
        if (wanted) bolts.Target = profileOf("target", *wanted);
        sheet.FullWidth = fullWidth;
        if (sheetWidth) {
            if (!(std::isfinite(*sheetWidth) && *sheetWidth > 0.0))
                Refused("sheet_width", "must be a positive number of mm");
            if (neckIn) Refused("sheet_width", "excludes neck_in");
            sheet.SheetWidthMm = *sheetWidth;
        }
        if (neckIn) {
            if (!(std::isfinite(*neckIn) && *neckIn >= 0.0))
                Refused("neck_in", "must be 0 or more mm");
            sheet.NeckInMm = *neckIn;
        }
        if (!(std::isfinite(trim) && trim >= 0.0)) Refused("trim", "must be 0 or more mm");
        sheet.TrimMm = trim;
    } else if (wanted || fullWidth || sheetWidth || neckIn || trim != 0.0) {
        Refused("target", "target, full_width, sheet_width, neck_in and trim need measured");
    }
    bolts.Bolts = settings;
    bolts.CurrentByBolt = current;
    bolts.Neighbour = neighbour;
    if (influence) bolts.InfluenceMatrix = *influence;
    bolts.Sensitivity = sensitivity;
    // Converged is the default; the argument stays for the scripts that give it.
    bolts.ClassicTargets = classicTargets;
    if (!text.empty()) job.DataText = text;
    job.Separator = separator[0];
    job.Options = options;
    corvalith::BoltsOutcome run;
    {
        py::gil_scoped_release released;
        run = corvalith::RunBolts(job);
    }
    py::dict out;
    const int exitCode = run.ExitCode;
    const std::vector<std::string>& messages = run.Messages;
    const corvalith::BoltSchedule& schedule = run.Schedule;
    const std::optional<Matrix>& change = run.Sensitivity;
    const double dieLengthMm = run.DieLengthMm;
    out["exit_code"] = exitCode;
    py::list shown;
    for (const auto& message : messages) shown.append(Text(message));
    out["messages"] = shown;
    if (exitCode != corvalith::ExitDone) return out;

    out["gap_per_turn_mm"] = schedule.GapPerTurnMm;
    out["condition_number"] =
        schedule.Condition ? py::object(py::float_(*schedule.Condition)) : py::object(py::none());
    out["die_length_mm"] = dieLengthMm;
    std::vector<double> bolt, x, now, target, changeUm, advance, turns, degrees, travel;
    py::list direction;
    for (const corvalith::BoltRow& r : schedule.Rows) {
        bolt.push_back(r.Bolt);
        x.push_back(r.XMm);
        now.push_back(r.CurrentMm);
        target.push_back(r.TargetMm);
        changeUm.push_back(r.ChangeUm);
        advance.push_back(r.AdvanceMm);
        turns.push_back(r.Turns);
        degrees.push_back(r.Degrees);
        travel.push_back(r.Turns * settings.LeadMm * 1000.0);
        direction.append(r.Direction == corvalith::TurnDirection::Out  ? "out"
                         : r.Direction == corvalith::TurnDirection::In ? "in"
                                                                       : "leave");
    }
    out["bolt"] = Array(bolt).attr("astype")("int64");
    out["x_mm"] = Array(x);
    out["current_mm"] = Array(now);
    out["target_mm"] = Array(target);
    out["change_um"] = Array(changeUm);
    out["advance_mm"] = Array(advance);
    out["turns"] = Array(turns);
    out["degrees"] = Array(degrees);
    out["travel_um"] = Array(travel);
    out["targets"] = run.Targets;
    for (const char* key :
         {"measured_percent", "predicted_percent", "target_percent", "sheet_mm",
          "measured_largest_percent", "predicted_largest_percent", "halves_differ_percent"})
        out[key] = py::none();
    if (run.MeasuredResult) {
        out["measured_percent"] = Array(run.MeasuredResult->MeasuredPercent);
        out["predicted_percent"] = Array(run.MeasuredResult->PredictedPercent);
        out["target_percent"] = Array(run.MeasuredResult->TargetPercent);
        out["measured_largest_percent"] = run.MeasuredResult->MeasuredLargest;
        out["predicted_largest_percent"] = run.MeasuredResult->PredictedLargest;
        out["sheet_mm"] = Array(run.Profile->SheetMm);
        out["halves_differ_percent"] =
            run.Profile->HalvesDifferPercent
                ? py::object(py::float_(*run.Profile->HalvesDifferPercent))
                : py::object(py::none());
    }
    out["predicted_deviation_percent"] = Array(run.Predicted.DeviationPercent);
    out["largest_deviation_percent"] = run.Predicted.LargestPercent;
    out["direction"] = direction;
    out["middle_mm"] = Array(schedule.MiddleMm);
    out["adjusted_opening_mm"] = Array(schedule.AdjustedOpeningMm);
    if (change) {
        const std::size_t segments = schedule.MiddleMm.size();
        py::array_t<double> table(
            {static_cast<py::ssize_t>(change->size()), static_cast<py::ssize_t>(segments)});
        auto cells = table.mutable_unchecked<2>();
        for (std::size_t j = 0; j < change->size(); ++j) {
            for (std::size_t k = 0; k < segments; ++k)
                cells(static_cast<py::ssize_t>(j), static_cast<py::ssize_t>(k)) = (*change)[j][k];
        }
        out["sensitivity"] = table;
    } else {
        out["sensitivity"] = py::none();
    }
    return out;
}

std::optional<corvalith::ThermalOptions> Thermal(
    std::optional<double> meltTemperature, std::optional<double> wallTemperature,
    const std::optional<std::string>& zones, bool adiabatic, std::optional<double> density,
    std::optional<double> heatCapacity, std::optional<double> conductivity,
    const std::optional<std::string>& material, const std::optional<py::dict>& melt,
    std::optional<double>& temperature) {
    const int walls = (wallTemperature ? 1 : 0) + (zones ? 1 : 0) + (adiabatic ? 1 : 0);
    if (!meltTemperature) {
        if (walls > 0 || density || heatCapacity || conductivity)
            throw py::value_error("melt_temperature: needed by the die-temperature arguments");
        return std::nullopt;
    }
    corvalith::ThermalOptions options;
    corvalith::ThermalInput& in = options.Input;
    in.InletTemperature = Checked("melt_temperature", *meltTemperature, AnyTemperature);
    if (walls != 1)
        throw py::value_error(
            "melt_temperature: give exactly one of wall_temperature, zones and adiabatic");
    if (temperature && *temperature != *meltTemperature)
        throw py::value_error("temperature: the melt is taken at melt_temperature; give one");
    if (!material && !melt)
        throw py::value_error("melt_temperature: needs a material or a melt with a temperature law");
    temperature = meltTemperature;
    if (adiabatic) {
        in.Walls.Adiabatic = true;
        options.WallsGiven = "adiabatic";
    } else if (wallTemperature) {
        WithinDoubleRange("wall_temperature", *wallTemperature);
        if (!(*wallTemperature >= corvalith::LowestSetPoint &&
              *wallTemperature <= corvalith::HighestSetPoint))
            throw py::value_error("wall_temperature: must lie in [-50, 500] degC");
        in.Walls = corvalith::UniformWalls(*wallTemperature);
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", *wallTemperature);
        options.WallsGiven = text;
    } else {
        try {
            in.Walls = corvalith::ReadZonesFile(*zones);
        } catch (const corvalith::ThermalError& e) {
            throw py::value_error(std::string("zones: ") + e.what());
        }
        options.WallsGiven = "zones of " + *zones;
    }
    if (material) {
        const corvalith::Material* found =
            corvalith::FindMaterial(corvalith::BuiltInMaterials(), *material);
        if (found != nullptr) options.Law = *found;
    } else {
        options.Law = MeltEntry(*melt);
    }
    const corvalith::Material& law = options.Law;
    const bool wlf = law.Model && std::holds_alternative<corvalith::CrossWlfMelt>(*law.Model);
    if (!law.Name.empty() && !wlf &&
        (law.Shift.Law == corvalith::ShiftLaw::None || !law.ReferenceTemperature))
        throw py::value_error("melt_temperature: \"" + law.Name +
                              "\" has no temperature law, which the die temperatures need");
    if (law.Density) in.Heat.Density = *law.Density;
    if (law.HeatCapacity) in.Heat.HeatCapacity = *law.HeatCapacity;
    if (law.Conductivity) in.Heat.Conductivity = *law.Conductivity;
    if (AboveZero("density", density)) in.Heat.Density = *density;
    if (AboveZero("heat_capacity", heatCapacity)) in.Heat.HeatCapacity = *heatCapacity;
    if (AboveZero("conductivity", conductivity)) in.Heat.Conductivity = *conductivity;
    return options;
}

py::dict Calculate(const py::object& data, const std::string& separator, const std::string& name,
                   std::optional<double> viscosity, std::optional<double> shearRate,
                   std::optional<double> flowIndex, bool fluidFromFile,
                   const std::optional<std::string>& material, const std::optional<py::dict>& melt,
                   std::optional<double> temperature, bool converged,
                   std::optional<double> meltTemperature, std::optional<double> wallTemperature,
                   const std::optional<std::string>& zones, bool adiabatic,
                   std::optional<double> density, std::optional<double> heatCapacity,
                   std::optional<double> conductivity) {
    const std::string text = TextOf(data);
    CheckSeparator(separator);

    corvalith::RunOptions options;
    options.DataFileName = name;
    options.Thermal = Thermal(meltTemperature, wallTemperature, zones, adiabatic, density,
                              heatCapacity, conductivity, material, melt, temperature);
    options.Fluid =
        Fluid(viscosity, shearRate, flowIndex, fluidFromFile, material, melt, temperature);
    options.Converged = converged;
    corvalith::RunOutcome run;
    {
        py::gil_scoped_release released;
        run = corvalith::CalculateDataText(
            text.empty() ? std::nullopt : std::optional<std::string_view>(text), separator[0],
            options);
    }

    py::dict out;
    out["exit_code"] = run.ExitCode;
    out["report"] = Text(run.Report);
    py::list messages;
    for (const auto& message : run.Messages) messages.append(Text(message));
    out["messages"] = messages;
    out["pressure_unit"] = run.PressureUnit;
    out["total_pressure"] = run.TotalPressure;
    out["uniformity_before"] = run.UniformityBefore;
    out["position"] = Array(run.Before.Position.empty() ? run.After.Position : run.Before.Position);
    PutTable(out, run.Before, "before");
    PutTable(out, run.After, "after");
    out["retention_time"] = Array(run.After.RetentionTime);
    out["thermal"] = py::none();
    if (run.ExitCode == corvalith::ExitDone && run.Record.Thermal) {
        const corvalith::ThermalRecord& t = *run.Record.Thermal;
        std::vector<double> entry, exit;
        for (const auto& segment : t.End.Segments) {
            entry.push_back(segment.Entry);
            exit.push_back(segment.Exit[2]);
        }
        py::dict thermal;
        thermal["inlet_pressure_mpa"] = t.End.Network.NodePressure[0] / 1e6;
        thermal["isothermal_inlet_pressure_mpa"] = t.IsothermalInletPressureEnd / 1e6;
        thermal["entry_temperature_c"] = Array(entry);
        thermal["exit_temperature_c"] = Array(exit);
        thermal["manifold_temperature_c"] = Array(t.End.NodeTemperature);
        out["thermal"] = thermal;
    }
    return out;
}

}  // namespace

py::object JsonValue(const std::string& json) {
    return json.empty() ? py::object(py::none())
                        : py::module_::import("json").attr("loads")(Text(json));
}

py::list Messages(const std::vector<std::string>& messages) {
    py::list list;
    for (const auto& message : messages) list.append(Text(message));
    return list;
}

py::dict Materials(const std::optional<std::string>& materialsFile) {
    corvalith::MaterialsJob job;
    if (materialsFile) {
        if (materialsFile->empty()) throw py::value_error("materials_file: must not be empty");
        job.MaterialsFile = *materialsFile;
    }
    corvalith::MaterialsOutcome outcome;
    {
        py::gil_scoped_release released;
        outcome = corvalith::RunMaterials(job);
    }
    py::dict out;
    out["exit_code"] = outcome.ExitCode;
    out["text"] = Text(outcome.Text);
    out["messages"] = Messages(outcome.Messages);
    out["materials"] = JsonValue(outcome.Json);
    return out;
}

std::string RangeText(double value) {
    char text[32];
    const auto [end, error] = corvalith::ShortestChars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

py::dict FitFluid(const std::string& file, const std::string& model,
                  const std::optional<std::string>& name, std::optional<double> shearRate,
                  const std::optional<std::pair<double, double>>& range, bool figure) {
    corvalith::FitFluidJob job;
    job.File = file;
    job.Model = model;
    if (name) job.Name = *name;
    if (shearRate) job.ShearRate = corvalith::ChoiceNumber::Of(*shearRate);
    if (range) job.Range = RangeText(range->first) + ":" + RangeText(range->second);
    job.Figure = figure;
    corvalith::FitFluidOutcome outcome;
    {
        py::gil_scoped_release released;
        outcome = corvalith::RunFitFluid(job, corvalith::PythonFitKeys);
    }
    if (outcome.ValueRefused) throw py::value_error(outcome.Messages.front());
    py::dict out;
    out["exit_code"] = outcome.ExitCode;
    out["text"] = Text(outcome.Text);
    out["messages"] = Messages(outcome.Messages);
    out["entry"] = JsonValue(outcome.EntryJson);
    out["figure"] = JsonValue(outcome.FigureJson);
    return out;
}

PYBIND11_MODULE(_corvalith, m) {
    m.doc() =
        "Corvalith: flow of a polymer melt through a flat sheet-extrusion T-die, calculated "
        "by the same core as corvalith-cli.";
    m.attr("__version__") = corvalith::Version;
    m.def("materials", &Materials, MaterialsDoc, py::kw_only(),
          py::arg("materials_file") = py::none());
    m.def("fit_fluid", &FitFluid, FitFluidDoc, py::arg("file"), py::kw_only(),
          py::arg("model") = "power-law", py::arg("name") = py::none(),
          py::arg("shear_rate") = py::none(), py::arg("range") = py::none(),
          py::arg("figure") = false);
    m.def("calculate", &Calculate, CalculateDoc, py::arg("data") = py::str(""),
          py::arg("separator") = ".", py::kw_only(), py::arg("name") = "data file",
          py::arg("viscosity") = py::none(), py::arg("shear_rate") = py::none(),
          py::arg("flow_index") = py::none(), py::arg("fluid_from_file") = false,
          py::arg("material") = py::none(), py::arg("melt") = py::none(),
          py::arg("temperature") = py::none(), py::arg("converged") = false,
          py::arg("melt_temperature") = py::none(), py::arg("wall_temperature") = py::none(),
          py::arg("zones") = py::none(), py::arg("adiabatic") = false,
          py::arg("density") = py::none(), py::arg("heat_capacity") = py::none(),
          py::arg("conductivity") = py::none());
    m.def("design", &Design, DesignDoc, py::arg("data") = py::str(""), py::arg("separator") = ".",
          py::kw_only(), py::arg("name") = "data file", py::arg("manifold") = "taper",
          py::arg("path") = "straight", py::arg("slit1_end") = py::none(),
          py::arg("inlet_pressure") = py::none(), py::arg("radius_min") = py::none(),
          py::arg("radius_inlet") = py::none(), py::arg("viscosity") = py::none(),
          py::arg("shear_rate") = py::none(), py::arg("flow_index") = py::none(),
          py::arg("fluid_from_file") = false, py::arg("material") = py::none(),
          py::arg("melt") = py::none(), py::arg("temperature") = py::none(),
          py::arg("melt_temperature") = py::none(), py::arg("wall_temperature") = py::none(),
          py::arg("zones") = py::none(), py::arg("adiabatic") = false,
          py::arg("density") = py::none(), py::arg("heat_capacity") = py::none(),
          py::arg("conductivity") = py::none());
    m.def("bolts", &Bolts, BoltsDoc, py::arg("data") = py::str(""), py::arg("separator") = ".",
          py::kw_only(), py::arg("name") = "data file", py::arg("pitch"), py::arg("first"),
          py::arg("lead"), py::arg("transmission") = 1.0, py::arg("min_turn") = 1.0 / 16.0,
          py::arg("interpolate") = "linear", py::arg("current") = py::none(),
          py::arg("neighbour") = py::none(), py::arg("influence") = py::none(),
          py::arg("sensitivity") = false, py::arg("viscosity") = py::none(),
          py::arg("shear_rate") = py::none(), py::arg("flow_index") = py::none(),
          py::arg("fluid_from_file") = false, py::arg("material") = py::none(),
          py::arg("melt") = py::none(), py::arg("temperature") = py::none(),
          py::arg("converged") = false, py::arg("classic_targets") = false,
          py::arg("measured") = py::none(), py::arg("target") = py::none(),
          py::arg("full_width") = false, py::arg("sheet_width") = py::none(),
          py::arg("neck_in") = py::none(), py::arg("trim") = 0.0,
          py::arg("melt_temperature") = py::none(), py::arg("wall_temperature") = py::none(),
          py::arg("zones") = py::none(), py::arg("adiabatic") = false,
          py::arg("density") = py::none(), py::arg("heat_capacity") = py::none(),
          py::arg("conductivity") = py::none());
}
