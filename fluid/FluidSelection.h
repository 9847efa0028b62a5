#pragma once

#include <optional>
#include <string>

#include "datafile/DataFile.h"
#include "fluid/Fluid.h"
#include "fluid/Melt.h"

namespace corvalith {

// What the options choose, checked and resolved to numbers.
struct FluidSelection {
    bool FromFile = false;
    std::optional<PowerLawFluid> Base;  // from --material (shifted), Pa.s
    std::optional<double> Viscosity;    // in the data file's viscosity unit
    std::optional<double> ShearRate;
    std::optional<double> FlowIndex;
    std::string Material;
    std::optional<double> Temperature;  // °C
    // A material that is not a power law: its law as the entry gives it, and
    // the melt at the temperature, which the network calculates with.
    std::optional<GeneralizedMelt> Entry;
    std::optional<Melt> Model;
    // The temperature the melt is taken at: --temperature, else the
    // material's reference temperature when it has one.
    std::optional<double> MeltTemperature;
    // The material's measured ranges (1/s, °C), for the plausibility warnings.
    std::optional<ValueRange> ShearRateRange;
    std::optional<ValueRange> TemperatureRange;
    bool Any() const { return FromFile || Base || Model || Viscosity || ShearRate || FlowIndex; }
};

// The model's name: the entry's (a Cross-WLF entry gives a Cross melt), else
// that of the melt given alone. Every calculation takes Model whenever it is
// set, entry or not, so that no melt falls back to the fields' power law.
inline std::string SelectedModelName(const FluidSelection& selection) {
    return selection.Entry ? ModelName(*selection.Entry) : ModelName(*selection.Model);
}

// Lets the data file fill Edit14 to Edit16 when --fluid-from-file asks.
void PrepareFluidFields(const FluidSelection& selection, InputFields& fields);

// Writes the selected fluid into the fields after the data file was applied
// and checks what the data file gave; throws FluidError naming the option or
// the data file's line.
void ApplyFluidSelection(const FluidSelection& selection, InputFields& fields, char separator);

}  // namespace corvalith
