/*
 * Evaluates a power-law melt and moves its viscosity from the reference temperature to another
 * one. FluidOf copies the material's fluid and scales the copy by ViscosityShiftFactor, which
 * builds on TimeTemperatureShift. Each of the three checks its own result, so an overflow or
 * underflow ends in OutOfRange and not in an infinite or zero viscosity.
 */
#include "fluid/Fluid.h"

#include <cmath>
#include <cstdio>

#include "fluid/Melt.h"

namespace corvalith {

// With the default fluid at 568 1/s, ten times the standard rate, this gives 1372.9 * 10^-0.593,
// about 350 Pa.s.
double ViscosityAt(const PowerLawFluid& fluid, double shearRate) {
    return fluid.StandardViscosity *
           std::pow(shearRate / fluid.StandardShearRate, fluid.FlowIndex - 1.0);
}

namespace {

std::string PositiveProblem(double value) {
    if (!std::isfinite(value)) return "must be a finite number";
    if (value <= 0.0) return "must be greater than zero";
    return {};
}

std::string Celsius(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

FluidError OutOfRange(const Material& material, double temperature) {
    return FluidError("material \"" + material.Name + "\" cannot be shifted to " +
                      Celsius(temperature) + " °C: the viscosity leaves the range of a double");
}

std::string ViscosityProblem(double value) { return PositiveProblem(value); }
std::string ShearRateProblem(double value) { return PositiveProblem(value); }

std::string FlowIndexProblem(double value) {
    if (!std::isfinite(value)) return "must be a finite number";
    if (value <= 0.0 || value > MaxFlowIndex) return "must lie in (0, 1.5]";
    return {};
}

double TimeTemperatureShift(const Material& material, double temperature) {
    // Must come before the reference temperature is dereferenced below.
    if (material.Shift.Law == ShiftLaw::None || !material.ReferenceTemperature) {
        throw FluidError("material \"" + material.Name +
                         "\" has no temperature shift: it can only be used at its own data");
    }
    if (!std::isfinite(temperature) || temperature <= -ZeroCelsius) {
        throw FluidError("temperature " + Celsius(temperature) + " °C is not above absolute zero");
    }
    const double reference = *material.ReferenceTemperature;
    // A coefficient of 0.00863 from 200 to 220 °C gives exp(-0.1726), about 0.84.
    const double shift =
        material.Shift.Law == ShiftLaw::Exponential
            ? std::exp(-material.Shift.Coefficient * (temperature - reference))
            : std::exp(material.Shift.ActivationEnergy / GasConstant *
                       (1.0 / (temperature + ZeroCelsius) - 1.0 / (reference + ZeroCelsius)));
    if (!std::isfinite(shift) || shift <= 0.0) throw OutOfRange(material, temperature);
    return shift;
}

double ViscosityShiftFactor(const Material& material, double temperature) {
    const double shift = TimeTemperatureShift(material, temperature);
    // The Arrhenius shift also scales the shear rate: a_T * a_T^(n-1) = a_T^n. For a_T = 0.5 and n
    // = 0.407 the factor is about 0.754.
    const double factor = material.Shift.Law == ShiftLaw::Exponential
                              ? shift
                              : std::pow(shift, material.Fluid.FlowIndex);
    if (!std::isfinite(factor) || factor <= 0.0) throw OutOfRange(material, temperature);
    return factor;
}

PowerLawFluid FluidOf(const Material& material, std::optional<double> temperature) {
    if (material.Model) {
        throw FluidError("material \"" + material.Name + "\" is a " + ModelName(*material.Model) +
                         " melt, not a power law: the calculation takes a power-law melt only");
    }
    PowerLawFluid fluid = material.Fluid;
    // Without a temperature no shift law is needed, so a material with none still works here.
    if (!temperature) return fluid;
    fluid.StandardViscosity *= ViscosityShiftFactor(material, *temperature);
    // A finite factor can still push the product out of range.
    if (!ViscosityProblem(fluid.StandardViscosity).empty()) {
        throw OutOfRange(material, *temperature);
    }
    return fluid;
}

}  // namespace corvalith
