#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fluid/Fluid.h"
#include "fluid/FluidSelection.h"
#include "fluid/Melt.h"
#include "meltnetwork/WallShearRates.h"
#include "solver/ProblemData.h"

namespace corvalith {

// Melt temperatures outside this span (°C) are warned of as likely typing
// slips: no polymer melt is extruded below freezing or above 500 °C.
inline constexpr double LowestPlausibleTemperature = 0.0;
inline constexpr double HighestPlausibleTemperature = 500.0;

// "0.0312", "410", "12500": three significant figures without an exponent
// from 0.001 up.
std::string RateText(double rate);

// "the die's wall shear rates span 0.03–410 1/s".
std::string WallShearRateText(const ValueRange& span);

// The warnings the chosen fluid alone gives: a --temperature below 0 °C or
// above 500 °C, a temperature outside the material's temperature_range.
std::vector<std::string> FluidWarnings(const FluidSelection& fluid);

// The warning for wall shear rates outside the material's shear_rate_range,
// empty when they lie within it or the material gives none.
std::string WallShearRateWarning(const FluidSelection& fluid, const ValueRange& span);

}  // namespace corvalith
