#pragma once

#include <string>

#include "fluid/Fluid.h"
#include "project/Project.h"
#include "run/RunOutcome.h"

namespace corvalith {

// A project's die temperatures calculated as the command line's
// --melt-temperature run does (CalculateFields with the thermal options).
struct ThermalEvaluation {
    // Empty when the run finished; else why it could not run or stopped.
    std::string Problem;
    RunOutcome Run;  // Run.Record.Thermal holds the temperatures when finished
    bool Finished() const { return Problem.empty() && Run.Record.Thermal.has_value(); }
};

// The thermal options of a project whose melt comes from `material`; throws
// ThermalError when the project cannot take die temperatures (no material,
// a material without a temperature law, per-segment profiles).
ThermalOptions ProjectThermalOptions(const Project& project, const Material* material);

// Never throws: a fault becomes Problem. `project.Thermal` must be set.
void EvaluateThermal(const Project& project, const Material* material, ThermalEvaluation& result);

// The same for a view that recalculates on every edit: the first solve warm
// from `start` (the last live run's First, or null), the isothermal pressure
// before adjustment left out. A warm run that does not finish is run again
// cold, so the outcome is the cold run's. `start` must not lie in `result`.
void EvaluateThermalLive(const Project& project, const Material* material,
                         const ThermalNetwork* start, ThermalEvaluation& result);

}  // namespace corvalith
