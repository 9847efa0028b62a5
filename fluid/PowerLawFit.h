#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fluid/Fluid.h"

namespace corvalith {

// One row of a measured viscosity curve.
struct ViscosityPoint {
    double ShearRate = 0.0;             // 1/s
    double Viscosity = 0.0;             // Pa.s
    std::optional<double> Temperature;  // °C
    int Line = 0;                       // of the CSV file, 1-based
};

// Rows "shear rate, viscosity[, temperature]" separated by commas,
// semicolons or tabs; blank lines and lines starting with # are skipped, and
// a first line that is not numbers is a header. Throws FluidError
// "<path>:<line>: <what is wrong>".
std::vector<ViscosityPoint> ParseViscosityCsv(std::string_view text, const std::string& path);
// Tens of thousands of rheometer rows stay under this.
inline constexpr std::size_t ViscosityCsvByteLimit = 1 << 20;
// Reads and parses a viscosity curve; throws FluidError naming the path when
// it cannot be read, is larger than the limit, or did not arrive in time.
std::vector<ViscosityPoint> ReadViscosityCsv(const std::string& path);

struct FitOptions {
    std::optional<double> StandardShearRate;  // default: geometric middle of the rows used
    std::optional<double> LowShearRate;       // rows outside [Low, High] are left out
    std::optional<double> HighShearRate;
};

// The rows inside the options' shear-rate range, every fit's data. Throws
// FluidError for a rate or viscosity not above zero (naming its line) and for
// rows of which only some give a temperature.
std::vector<ViscosityPoint> RowsToFit(const std::vector<ViscosityPoint>& points,
                                      const FitOptions& options);

struct PowerLawFitResult {
    PowerLawFluid Fluid;                         // at ReferenceTemperature when there is one
    std::optional<double> ReferenceTemperature;  // °C: the middle of the temperatures measured
    std::optional<double> ActivationEnergy;      // J/mol, from two or more temperatures
    double LargestRelativeError = 0.0;           // |fit - measured| / measured over the rows used
    int RowsUsed = 0;
    int Temperatures = 0;                        // distinct temperatures among the rows used
    ValueRange ShearRates;                       // 1/s, of the rows used
    std::optional<ValueRange> TemperatureRange;  // °C, of the rows used when they give one
    // What makes the fit doubtful without refusing it: a viscosity that
    // rises with temperature.
    std::vector<std::string> Warnings;
};

// Least squares in log-log: ln eta = ln K + (n - 1) ln rate, plus
// n * E/R * (1/T - 1/Tref) when several temperatures are given (time-temperature
// superposition). Throws FluidError for fewer than two distinct shear rates,
// a flow index outside (0, 1.5] or rows that do not all give a temperature.
PowerLawFitResult FitPowerLaw(const std::vector<ViscosityPoint>& points,
                              const FitOptions& options = {});

// The warning of a fit whose activation energy (J/mol) is not above zero.
std::string RisingWithTemperature(double activationEnergy);

// The fitted fluid as a materials entry.
Material FittedMaterial(const PowerLawFitResult& fit, const std::string& name,
                        const std::string& source);

}  // namespace corvalith
