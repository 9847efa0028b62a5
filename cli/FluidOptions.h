#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/MeltChoice.h"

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

// Checks the option values and looks the material up; throws FluidError
// naming the option.
FluidSelection SelectFluid(const FluidOptionTexts& texts, const std::vector<Material>& materials);

}  // namespace corvalith
