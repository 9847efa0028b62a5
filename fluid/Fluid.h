#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fluid/MeltModels.h"

namespace corvalith {

// A power-law melt: eta(rate) = StandardViscosity * (rate / StandardShearRate)^(FlowIndex - 1).
// The window's fixed fluid is the default.
struct PowerLawFluid {
    double StandardViscosity = 1372.9;  // Pa.s
    double StandardShearRate = 56.8;    // 1/s
    double FlowIndex = 0.407;
};

inline constexpr double PaSecPerGfSecCm2 = 98.0665;
inline constexpr double MaxFlowIndex = 1.5;
inline constexpr double GasConstant = 8.314462618;  // J/(mol K)
inline constexpr double ZeroCelsius = 273.15;       // K

// A fluid value, a materials entry or a viscosity curve that cannot be used.
// The text names the option, file and line, or field at fault.
class FluidError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

double ViscosityAt(const PowerLawFluid& fluid, double shearRate);

// Empty when the three values can be calculated with; otherwise what is wrong,
// e.g. "must be greater than zero", "must lie in (0, 1.5]".
std::string ViscosityProblem(double value);
std::string ShearRateProblem(double value);
std::string FlowIndexProblem(double value);

// How a material's viscosity follows temperature.
enum class ShiftLaw {
    None,
    // At constant shear rate: eta(T) = eta(Tref) * exp(-Coefficient * (T - Tref)), 1/°C.
    Exponential,
    // Time-temperature superposition, a_T = exp(E/R * (1/T - 1/Tref)) in kelvin:
    // eta(rate, T) = a_T * eta(a_T * rate, Tref), so for a power law the
    // viscosity at a fixed shear rate changes by a_T^n.
    Arrhenius,
};

struct TemperatureShift {
    ShiftLaw Law = ShiftLaw::None;
    double Coefficient = 0.0;       // 1/°C, Exponential
    double ActivationEnergy = 0.0;  // J/mol, Arrhenius
};

// A closed interval [Low, High] of one quantity.
struct ValueRange {
    double Low = 0.0;
    double High = 0.0;
    bool Contains(double value) const { return value >= Low && value <= High; }
};

struct Material {
    std::string Name;
    std::string Description;
    PowerLawFluid Fluid;                         // at the reference temperature
    std::optional<GeneralizedMelt> Model;        // in place of Fluid when given
    std::optional<double> ReferenceTemperature;  // °C
    TemperatureShift Shift;
    // Where the data behind the entry were measured or fitted: 1/s and °C.
    std::optional<ValueRange> ShearRateRange;
    std::optional<ValueRange> TemperatureRange;
    // The melt's heat properties (SI) for the die temperatures, when the entry gives them.
    std::optional<double> Density;       // kg/m3
    std::optional<double> HeatCapacity;  // J/(kg K)
    std::optional<double> Conductivity;  // W/(m K)
    std::string Source;
};

// The factor on the standard viscosity (at the fixed standard shear rate)
// from the reference temperature to `temperature` (°C). Throws FluidError
// when the material has no shift law or the temperature is not above
// absolute zero.
double ViscosityShiftFactor(const Material& material, double temperature);

// The refusal of a shift that leaves the range of a double.
FluidError OutOfRange(const Material& material, double temperature);

// The time-temperature shift factor a_T of the material's law from its
// reference temperature to `temperature` (°C): exp(-b (T - Tref)) for the
// exponential law, exp(E/R (1/T - 1/Tref)) (kelvin) for Arrhenius. Throws
// FluidError as ViscosityShiftFactor does.
double TimeTemperatureShift(const Material& material, double temperature);

// The material's fluid, shifted to `temperature` (°C) when one is given.
// Throws FluidError for a material whose Model is not a power law.
PowerLawFluid FluidOf(const Material& material, std::optional<double> temperature = std::nullopt);

}  // namespace corvalith
