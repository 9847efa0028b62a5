#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fluid/Fluid.h"
#include "fluid/FluidSelection.h"
#include "fluid/Melt.h"
#include "solver/ProblemData.h"

namespace corvalith {

// Melt temperatures outside this span (°C) are warned of as likely typing
// slips: no polymer melt is extruded below freezing or above 500 °C.
inline constexpr double LowestPlausibleTemperature = 0.0;
inline constexpr double HighestPlausibleTemperature = 500.0;

// The lowest and highest wall shear rate (1/s) over the die's elements —
// every manifold piece, slit(1), slit(2) and lip of every segment — in the
// state `pd` holds after a finished calculation (flows in cm3/s, lengths in
// cm). `melt` is the melt the network was solved for; without one the die
// holds a power law of flow index pd.FlowIndex, whose wall rates follow from
// the flows alone: slit (2n+1)/(3n) 6q/H^2, tube (3n+1)/(4n) 4Q/(pi R^3).
// Empty when an element has no positive flow.
std::optional<ValueRange> WallShearRateSpan(const ProblemData& pd, const Melt* melt);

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
