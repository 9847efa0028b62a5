#include "cli/FluidOptions.h"

#include <CLI/CLI.hpp>

#include "run/MeltChoice.h"

namespace corvalith {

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
    MeltChoice choice;
    choice.FromFile = texts.FromFile;
    if (!texts.Material.empty()) {
        choice.MaterialName = texts.Material;
        // --temperature needs --material: without it the option parser refused it.
        if (!texts.Temperature.empty()) choice.Temperature = ChoiceNumber::Typed(texts.Temperature);
    }
    if (!texts.Viscosity.empty()) choice.Viscosity = ChoiceNumber::Typed(texts.Viscosity);
    if (!texts.ShearRate.empty()) choice.ShearRate = ChoiceNumber::Typed(texts.ShearRate);
    if (!texts.FlowIndex.empty()) choice.FlowIndex = ChoiceNumber::Typed(texts.FlowIndex);
    return ResolveMeltChoice(choice, materials, '.', CommandLineMeltKeys);
}

}  // namespace corvalith
