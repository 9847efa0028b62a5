#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fluid/Fluid.h"
#include "fluid/MeltModels.h"
#include "fluid/PowerLawFit.h"

namespace corvalith {

// The viscosity laws fit-fluid fits besides the power law.
enum class FitModel { Cross, CarreauYasuda };

// "cross", "carreau-yasuda".
const char* FitModelName(FitModel model);

// One fitted parameter with its standard error (same unit).
struct FittedParameter {
    std::string Label;  // "Zero-shear viscosity"
    double Value = 0.0;
    double StandardError = 0.0;
    std::string Unit;  // "Pa.s", "" for a pure number
};

struct MeltFitResult {
    GeneralizedMelt Melt;                        // at ReferenceTemperature when there is one
    std::optional<double> ReferenceTemperature;  // °C: the middle of the temperatures measured
    std::optional<double> ActivationEnergy;      // J/mol, from two or more temperatures
    std::vector<FittedParameter> Parameters;     // the melt's, then the activation energy
    double LargestRelativeError = 0.0;           // |fit - measured| / measured over the rows used
    int RowsUsed = 0;
    int Temperatures = 0;                        // distinct temperatures among the rows used
    ValueRange ShearRates;                       // 1/s, of the rows used
    std::optional<ValueRange> TemperatureRange;  // °C, of the rows used when they give one
    // What makes the fit doubtful without refusing it: a viscosity that
    // rises with temperature.
    std::vector<std::string> Warnings;
};

// Nonlinear least squares of ln(viscosity) over the rows within the options'
// range (its standard shear rate does not apply). Rows at two or more
// temperatures are superposed with an Arrhenius shift a_T that multiplies the
// viscosities and the relaxation time (reference: the middle measured
// temperature). Carreau-Yasuda keeps its infinite-shear viscosity at 0.
// Throws FluidError for too few rows, a fit that does not converge, and
// parameters out of range or not determined by the rows.
MeltFitResult FitMelt(const std::vector<ViscosityPoint>& points, FitModel model,
                      const FitOptions& options = {});

// The fitted melt as a materials entry.
Material FittedMaterial(const MeltFitResult& fit, const std::string& name,
                        const std::string& source);

}  // namespace corvalith
