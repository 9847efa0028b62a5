// The Python module `corvalith`: one calculation per call, the same run the
// command line makes.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "fluid/Materials.h"
#include "run/RunDesign.h"
#include "run/RunOutcome.h"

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
converged       iterate the network to a settlement tolerance of 1e-10
                instead of the window's 0.001
A value out of range raises ValueError naming the argument.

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
A value out of range raises ValueError naming the argument.

The dict holds:
  exit_code   0 designed, 1 input refused or no design exists, 2 arithmetic
              fault
  messages    list of the messages shown, in order
  design      what corvalith-cli design --json writes (a dict; None when no
              design was made): the die, the inlet pressure, one entry per
              segment, the forward check, the robustness over the flow index
              and the nearest straight tapers (docs/json-schema.md))";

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

double Checked(const char* argument, double value, std::string (*problem)(double)) {
    const std::string wrong = problem(value);
    if (!wrong.empty()) throw py::value_error(std::string(argument) + ": " + wrong);
    return value;
}

std::string AnyTemperature(double value) {
    return std::isfinite(value) && value > -corvalith::ZeroCelsius
               ? std::string()
               : std::string("must lie above absolute zero");
}

corvalith::FluidSelection Fluid(std::optional<double> viscosity, std::optional<double> shearRate,
                                std::optional<double> flowIndex, bool fromFile,
                                const std::optional<std::string>& material,
                                std::optional<double> temperature) {
    corvalith::FluidSelection fluid;
    if (fromFile && material) throw py::value_error("fluid_from_file: excludes material");
    fluid.FromFile = fromFile;
    if (material) {
        const auto& materials = corvalith::BuiltInMaterials();
        const corvalith::Material* found = corvalith::FindMaterial(materials, *material);
        if (found == nullptr) {
            std::string names;
            for (const auto& m : materials) names += (names.empty() ? "" : ", ") + m.Name;
            throw py::value_error("material: no material named \"" + *material +
                                  "\" (there are: " + names + ")");
        }
        fluid.Material = found->Name;
        if (temperature) fluid.Temperature = Checked("temperature", *temperature, AnyTemperature);
        try {
            fluid.Base = corvalith::FluidOf(*found, fluid.Temperature);
        } catch (const corvalith::FluidError& e) {
            throw py::value_error(std::string("temperature: ") + e.what());
        }
    } else if (temperature) {
        throw py::value_error("temperature: needs a material");
    }
    if (viscosity) fluid.Viscosity = Checked("viscosity", *viscosity, corvalith::ViscosityProblem);
    if (shearRate) fluid.ShearRate = Checked("shear_rate", *shearRate, corvalith::ShearRateProblem);
    if (flowIndex) fluid.FlowIndex = Checked("flow_index", *flowIndex, corvalith::FlowIndexProblem);
    return fluid;
}

std::string TextOf(const py::object& data) {
    if (py::isinstance<py::bytes>(data) || py::isinstance<py::str>(data))
        return py::cast<std::string>(data);
    throw py::type_error("data must be str or bytes");
}

std::optional<double> AboveZero(const char* argument, std::optional<double> value) {
    if (value && !(std::isfinite(*value) && *value > 0.0))
        throw py::value_error(std::string(argument) + ": must be a number greater than zero");
    return value;
}

py::dict Design(const py::object& data, const std::string& separator, const std::string& name,
                const std::string& manifold, const std::string& path,
                std::optional<double> slit1End, std::optional<double> inletPressure,
                std::optional<double> radiusMin, std::optional<double> radiusInlet,
                std::optional<double> viscosity, std::optional<double> shearRate,
                std::optional<double> flowIndex, bool fluidFromFile,
                const std::optional<std::string>& material, std::optional<double> temperature) {
    const std::string text = TextOf(data);
    if (separator.size() != 1) throw py::value_error("separator must be one character");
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
    options.Fluid = Fluid(viscosity, shearRate, flowIndex, fluidFromFile, material, temperature);
    corvalith::DesignOutcome outcome;
    std::string json;
    {
        py::gil_scoped_release released;
        outcome = corvalith::DesignDataText(
            text.empty() ? std::nullopt : std::optional<std::string_view>(text), separator[0],
            options, design);
        if (outcome.Results) json = corvalith::DesignJsonText(*outcome.Results);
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

py::dict Calculate(const py::object& data, const std::string& separator, const std::string& name,
                   std::optional<double> viscosity, std::optional<double> shearRate,
                   std::optional<double> flowIndex, bool fluidFromFile,
                   const std::optional<std::string>& material, std::optional<double> temperature,
                   bool converged) {
    const std::string text = TextOf(data);
    if (separator.size() != 1) throw py::value_error("separator must be one character");

    corvalith::RunOptions options;
    options.DataFileName = name;
    options.Fluid = Fluid(viscosity, shearRate, flowIndex, fluidFromFile, material, temperature);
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
    return out;
}

}  // namespace

PYBIND11_MODULE(corvalith, m) {
    m.doc() =
        "Corvalith: flow of a polymer melt through a flat sheet-extrusion T-die, calculated "
        "by the same core as corvalith-cli.";
    m.def("calculate", &Calculate, CalculateDoc, py::arg("data") = py::str(""),
          py::arg("separator") = ".", py::kw_only(), py::arg("name") = "data file",
          py::arg("viscosity") = py::none(), py::arg("shear_rate") = py::none(),
          py::arg("flow_index") = py::none(), py::arg("fluid_from_file") = false,
          py::arg("material") = py::none(), py::arg("temperature") = py::none(),
          py::arg("converged") = false);
    m.def("design", &Design, DesignDoc, py::arg("data") = py::str(""), py::arg("separator") = ".",
          py::kw_only(), py::arg("name") = "data file", py::arg("manifold") = "taper",
          py::arg("path") = "straight", py::arg("slit1_end") = py::none(),
          py::arg("inlet_pressure") = py::none(), py::arg("radius_min") = py::none(),
          py::arg("radius_inlet") = py::none(), py::arg("viscosity") = py::none(),
          py::arg("shear_rate") = py::none(), py::arg("flow_index") = py::none(),
          py::arg("fluid_from_file") = false, py::arg("material") = py::none(),
          py::arg("temperature") = py::none());
}
