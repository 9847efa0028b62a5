#pragma once

#include "solver/Calculation.h"

namespace corvalith {

// Settlement tolerance and limits of the converged reference network.
inline constexpr double ConvergedTolerance = 1e-10;
inline constexpr int ConvergedMaxSweeps = 1000000;
inline constexpr int ConvergedMaxAdjustmentPasses = 1000;

struct LargestDifference {
    double Difference = 0.0;  // absolute
    int Segment = 0;
};

// How far a calculation's results lie from the same network iterated to a
// tight tolerance (same stages, same adjustment rule).
struct AccuracyReport {
    CalculationResult Converged;
    ProblemData ConvergedFirst;  // at the first settlement
    ProblemData ConvergedFinal;
    LargestDifference Deviation;      // flow deviation at the first settlement, fraction
    LargestDifference LipOpening;     // after adjustment, cm
    LargestDifference RetentionTime;  // s
};

// Runs the converged calculation for `input` and compares it with the
// report's values at the first settlement (`first`) and at the end
// (`final`). Throws as RunCalculation does; Converged.Outcome tells whether
// the converged run finished.
AccuracyReport MeasureAccuracy(const CalculationInput& input, const ProblemData& first,
                               const ProblemData& final);

}  // namespace corvalith
