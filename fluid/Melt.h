#pragma once

#include <optional>
#include <string>
#include <variant>

#include "fluid/Fluid.h"
#include "fluid/MeltModels.h"

namespace corvalith {

// A viscosity curve at one temperature: what the element laws calculate with.
using Melt = std::variant<PowerLawFluid, CrossMelt, CarreauYasudaMelt>;

// "power-law", "cross", "carreau-yasuda", "cross-wlf": the materials file's "model".
const char* ModelName(const Melt& melt);
const char* ModelName(const GeneralizedMelt& melt);

// The parameters in SI units as one line, e.g. "cross: eta0 = 5000 Pa.s,
// tau* = 30000 Pa, n = 0.3".
std::string MeltParameters(const Melt& melt);
std::string MeltParameters(const GeneralizedMelt& melt);

// Empty when the melt can be calculated with; otherwise what is wrong with
// which parameter ("\"critical_stress\" must be greater than zero").
std::string MeltProblem(const Melt& melt);
std::string MeltProblem(const GeneralizedMelt& melt);

// eta(rate), Pa.s, for rate >= 0 (the zero-shear viscosity at 0 for the
// melts that have one).
double Viscosity(const Melt& melt, double shearRate);

// tau(rate) = eta(rate) * rate and d tau / d rate.
struct StressPoint {
    double Stress = 0.0;  // Pa
    double Slope = 0.0;   // Pa.s, d Stress / d rate
};
StressPoint StressAt(const Melt& melt, double shearRate);

// The shear rate at which the melt carries `stress` (> 0): the inverse of
// tau(rate), which rises monotonically for every model with n > 0. Relative
// error below 4e-16 * (1 + condition of the inversion).
double ShearRateAt(const Melt& melt, double stress);

// The material's viscosity law at `temperature` (°C), or at its own data
// (the reference temperature for a cross-wlf entry) when none is given.
// Cross and Carreau-Yasuda entries shift by time-temperature superposition
// with the material's shift law: a_T multiplies every viscosity and the
// relaxation time, the critical stress stays. Throws FluidError naming the
// material when it cannot be shifted there.
Melt MeltOf(const Material& material, std::optional<double> temperature = std::nullopt);

}  // namespace corvalith
