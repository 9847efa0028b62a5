#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafile/DataFile.h"
#include "fluid/Materials.h"

namespace CLI {
class App;
}

namespace corvalith {

// The fluid options as typed; empty texts were not given.
struct FluidOptionTexts {
    std::string Viscosity;
    std::string ShearRate;
    std::string FlowIndex;
    bool FromFile = false;
    std::string Material;
    std::string Temperature;
    std::string MaterialsFile;  // --materials; empty: the user's default file
};

void AddFluidOptions(CLI::App& app, FluidOptionTexts& texts);

// What the options choose, checked and resolved to numbers.
struct FluidSelection {
    bool FromFile = false;
    std::optional<PowerLawFluid> Base;  // from --material (shifted), Pa.s
    std::optional<double> Viscosity;    // in the data file's viscosity unit
    std::optional<double> ShearRate;
    std::optional<double> FlowIndex;
    std::string Material;
    std::optional<double> Temperature;  // °C
    bool Any() const { return FromFile || Base || Viscosity || ShearRate || FlowIndex; }
};

// Checks the option values and looks the material up; throws FluidError
// naming the option.
FluidSelection SelectFluid(const FluidOptionTexts& texts, const std::vector<Material>& materials);

// Lets the data file fill Edit14 to Edit16 when --fluid-from-file asks.
void PrepareFluidFields(const FluidSelection& selection, InputFields& fields);

// Writes the selected fluid into the fields after the data file was applied
// and checks what the data file gave; throws FluidError naming the option or
// the data file's line.
void ApplyFluidSelection(const FluidSelection& selection, InputFields& fields, char separator);

// "1099.3 Pa.s at 100 1/s, flow index 0.3286": one line per material for
// `corvalith-cli materials`.
std::string MaterialLine(const Material& material);

}  // namespace corvalith
