#include "cli/FluidOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

#include "fluid/FluidFields.h"
#include "fluid/Melt.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

std::string Short(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// A number as the command line takes it: decimal point, optional exponent.
double OptionNumber(const std::string& option, const std::string& text,
                    std::string (*problem)(double)) {
    double value = 0.0;
    try {
        value = TextToReal(text, '.');
    } catch (const ArithmeticFault&) {
        throw FluidError(option + ": " + BeyondDoubleRange + " (" + text + " given)");
    } catch (const CalculationError&) {
        throw FluidError(option + ": \"" + text + "\" is not a number");
    }
    const std::string wrong = problem(value);
    if (!wrong.empty()) throw FluidError(option + ": " + wrong + " (" + text + " given)");
    return value;
}

std::string AnyTemperature(double value) {
    if (!std::isfinite(value) || value <= -ZeroCelsius) return "must lie above absolute zero";
    return {};
}

}  // namespace

void AddFluidOptions(CLI::App& app, FluidOptionTexts& texts) {
    const char* group = "Fluid (default: the window's 1372.9 Pa.s at 56.8 1/s, flow index 0.407)";
    app.add_option("--viscosity", texts.Viscosity,
                   "standard viscosity, in the data file's viscosity unit (line 17; Pa.s by "
                   "default); replaces only that value")
        ->type_name("V")
        ->group(group);
    app.add_option("--shear-rate", texts.ShearRate, "standard shear rate, 1/s")
        ->type_name("G")
        ->group(group);
    app.add_option("--flow-index", texts.FlowIndex, "power-law flow index, in (0, 1.5]")
        ->type_name("N")
        ->group(group);
    CLI::Option* fromFile =
        app.add_flag("--fluid-from-file", texts.FromFile,
                     "take the fluid from lines 14 to 16 of the data file instead of ignoring them")
            ->group(group);
    CLI::Option* material =
        app.add_option("--material", texts.Material,
                       "a fluid of the materials (corvalith-cli materials lists them); the "
                       "options above replace single values of it")
            ->type_name("NAME")
            ->group(group);
    app.add_option("--temperature", texts.Temperature,
                   "melt temperature in °C: the material's viscosity shifted from its reference "
                   "temperature by its own shift law")
        ->type_name("T")
        ->needs(material)
        ->group(group);
    app.add_option("--materials", texts.MaterialsFile,
                   "materials file laid over the built-in materials (default: "
                   "$XDG_CONFIG_HOME/corvalith/materials.json)")
        ->type_name("FILE")
        ->group(group);
    fromFile->excludes(material);
}

FluidSelection SelectFluid(const FluidOptionTexts& texts, const std::vector<Material>& materials) {
    FluidSelection selection;
    selection.FromFile = texts.FromFile;
    if (!texts.Material.empty()) {
        const Material* material = FindMaterial(materials, texts.Material);
        if (material == nullptr) {
            std::string names;
            for (const Material& m : materials) names += (names.empty() ? "" : ", ") + m.Name;
            throw FluidError("--material: no material named \"" + texts.Material +
                             "\" (there are: " + names + ")");
        }
        selection.Material = material->Name;
        selection.ShearRateRange = material->ShearRateRange;
        selection.TemperatureRange = material->TemperatureRange;
        if (!texts.Temperature.empty())
            selection.Temperature =
                OptionNumber("--temperature", texts.Temperature, AnyTemperature);
        try {
            if (material->Model) {
                selection.Entry = material->Model;
                selection.MeltTemperature =
                    selection.Temperature ? selection.Temperature : material->ReferenceTemperature;
                selection.Model = MeltOf(*material, selection.Temperature);
            } else {
                selection.Base = FluidOf(*material, selection.Temperature);
            }
        } catch (const FluidError& e) {
            if (!selection.Temperature) throw;
            throw FluidError(std::string("--temperature: ") + e.what());
        }
        // The single-value options replace a power law's values; a model's
        // parameters come from its entry alone.
        const struct {
            const char* Option;
            const std::string& Text;
        } powerLawOnly[] = {{"--viscosity", texts.Viscosity},
                            {"--shear-rate", texts.ShearRate},
                            {"--flow-index", texts.FlowIndex}};
        for (const auto& o : powerLawOnly) {
            if (selection.Entry && !o.Text.empty())
                throw FluidError(std::string(o.Option) + ": material \"" + material->Name +
                                 "\" is a " + ModelName(*selection.Entry) +
                                 " melt; change its parameters in the materials file");
        }
    }
    if (!texts.Viscosity.empty())
        selection.Viscosity = OptionNumber("--viscosity", texts.Viscosity, ViscosityProblem);
    if (!texts.ShearRate.empty())
        selection.ShearRate = OptionNumber("--shear-rate", texts.ShearRate, ShearRateProblem);
    if (!texts.FlowIndex.empty())
        selection.FlowIndex = OptionNumber("--flow-index", texts.FlowIndex, FlowIndexProblem);
    return selection;
}

std::string MaterialLine(const Material& m) {
    std::string line = m.Name + ": " +
                       (m.Model ? MeltParameters(*m.Model)
                                : Short(m.Fluid.StandardViscosity) + " Pa.s at " +
                                      Short(m.Fluid.StandardShearRate) + " 1/s, flow index " +
                                      Short(m.Fluid.FlowIndex));
    if (m.ReferenceTemperature) line += ", at " + Short(*m.ReferenceTemperature) + " °C";
    const bool ownLaw = m.Model && std::holds_alternative<CrossWlfMelt>(*m.Model);
    switch (m.Shift.Law) {
        case ShiftLaw::None: line += ownLaw ? "" : "; no temperature shift"; break;
        case ShiftLaw::Exponential:
            line += "; shift exp(-" + Short(m.Shift.Coefficient) + " 1/°C * (T - Tref))";
            break;
        case ShiftLaw::Arrhenius:
            line +=
                "; shift Arrhenius, E = " + Short(m.Shift.ActivationEnergy / 1000.0) + " kJ/mol";
            break;
    }
    line += "; source: " + (m.Source.empty() ? std::string("none given") : m.Source);
    return line;
}

}  // namespace corvalith
