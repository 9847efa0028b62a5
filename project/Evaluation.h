#pragma once

#include <optional>
#include <string>

#include "project/Project.h"
#include "solver/Calculation.h"
#include "meltnetwork/MeltNetwork.h"
#include "meltnetwork/WallShearRates.h"
#include "solver/ProblemData.h"

namespace corvalith {

// The sixteen field texts of a project's die, melt and flow rate, in the
// shortest form that reads back to the same numbers (viscosity in Pa.s).
FieldTexts ProjectFieldTexts(const Project& project);

// Everything the workbench shows for one project.
struct Evaluation {
    // Empty when the window's rule finished; else what stopped it, in the
    // program's own words.
    std::string Problem;
    // The window's rule (settlement tolerance 0.001) at its first settlement
    // and after the lip adjustment.
    ProblemData Before;
    ProblemData After;
    int AdjustmentPasses = 0;
    // The same die settled to ConvergedTolerance, before adjustment.
    ProblemData Converged;
    bool ConvergedSettled = false;
    // The die's wall shear rates after the adjustment (1/s), as the command
    // line states them. For a melt other than a power law the network is
    // converged from the start, so Converged equals Before.
    std::optional<ValueRange> WallShearRates;
    // The melt's viscosity law the die was calculated with (Pa.s).
    Melt Law;

    bool Finished() const { return Problem.empty(); }
};

// Straight tapers go through the window's own calculation (report written
// to memory); per-segment profiles through the forward network and its
// adjustment; a melt other than a power law through the melt network,
// converged, and its adjustment. Never throws for a project that CheckProject accepts: a
// fault becomes Problem.
void Evaluate(const Project& project, Evaluation& result);

// One line per segment: position, outflow deviation before adjustment (window's
// rule and converged, %), lip opening before and after adjustment (cm), the
// four pressures after adjustment (MPa) and the retention time (s).
std::string EvaluationCsv(const Evaluation& evaluation);

// gf/cm2 to MPa, as the report converts.
double PressureMPa(double gfPerCm2);

}  // namespace corvalith
