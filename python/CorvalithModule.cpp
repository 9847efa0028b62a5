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

py::dict Calculate(const py::object& data, const std::string& separator, const std::string& name,
                   std::optional<double> viscosity, std::optional<double> shearRate,
                   std::optional<double> flowIndex, bool fluidFromFile,
                   const std::optional<std::string>& material, std::optional<double> temperature,
                   bool converged) {
    std::string text;
    if (py::isinstance<py::bytes>(data)) {
        text = py::cast<std::string>(data);
    } else if (py::isinstance<py::str>(data)) {
        text = py::cast<std::string>(data);
    } else {
        throw py::type_error("data must be str or bytes");
    }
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
}
