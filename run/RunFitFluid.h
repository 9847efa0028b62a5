#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fluid/Fluid.h"
#include "fluid/PowerLawFit.h"
#include "run/MeltChoice.h"

namespace corvalith {

// How a front end spells the fit's keys in its refusals.
struct FitKeys {
    const char* Model;
    const char* ShearRate;
    const char* Range;
};

extern const FitKeys CommandLineFitKeys;  // --shear-rate
extern const FitKeys PythonFitKeys;       // shear_rate=

// `corvalith-cli fit-fluid`: a materials entry fitted to a measured
// viscosity curve.
struct FitFluidJob {
    std::string File;                       // the CSV of rows: shear rate, viscosity[, temperature]
    std::string Name;                       // of the entry; empty: the file's stem
    std::string Model;                      // "power-law" (or empty), "cross", "carreau-yasuda"
    std::optional<ChoiceNumber> ShearRate;  // the power law's standard shear rate, 1/s
    std::string Range;                      // "LOW:HIGH"; empty: every row
    bool Figure = false;                    // also the fitted curve's figure JSON
};

struct FitFluidOutcome {
    int ExitCode = 0;  // 0 fitted, 1 refused
    std::string Text;  // what the command line prints: the parameters and the entry
    std::vector<std::string> Messages;  // the warnings ("Warning: ..."), or the refusal
    bool ValueRefused = false;          // the refusal is of the model, shear rate or range
    std::optional<Material> Entry;
    std::string EntryJson;   // MaterialJson of the entry
    std::string FigureJson;  // FitPlotJson of the rows used, when the job asks for it
};

FitFluidOutcome RunFitFluid(const FitFluidJob& job, const FitKeys& keys = CommandLineFitKeys);

// The rows a fit used and the fitted entry's curve through them, one curve
// per temperature when the rows carry temperatures, as the JSON that
// corvalith-plot --fit draws (FitFigureOf and FitFigureJson of fluid/FitFigure.h).
std::string FitPlotJson(const std::vector<ViscosityPoint>& rows, const Material& entry,
                        bool shiftsWithTemperature, const std::string& title);

}  // namespace corvalith
