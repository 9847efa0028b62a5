#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fluid/Fluid.h"
#include "project/Evaluation.h"
#include "project/Project.h"

namespace corvalith {

// The inputs a sweep can vary.
enum class SweepInput {
    FlowRate,
    FlowIndex,
    Viscosity,
    ShearRate,
    DieLength,
    Slit1LengthInlet,
    Slit1LengthEnd,
    ManifoldRadiusInlet,
    ManifoldRadiusEnd,
    InitialLipHeight,
    Slit1Height,
    Slit2Height,
    Temperature,  // of a material's melt, through its shift law
    // The parameters of the melt models beside the power law.
    ZeroShearViscosity,
    CriticalStress,
    InfiniteShearViscosity,
    RelaxationTime,
    YasudaExponent,
};

struct SweepInputInfo {
    SweepInput Input;
    const char* Key;    // as in the CSV header and the project file
    const char* Label;  // with its unit
};

const std::vector<SweepInputInfo>& SweepInputs();
const SweepInputInfo& InfoOf(SweepInput input);

// Empty when the input is one of the project's: the flow index belongs to
// every melt model, the standard viscosity and shear rate to a power law
// only, the other parameters to their models, the temperature to a melt
// from the materials. Otherwise why it is not, with the melt's model named.
std::string SweepInputProblem(const Project& project, SweepInput input);

// The project with one input set to `value`. A temperature shifts
// `material` (the project's melt) and needs one; throws FluidError when it
// cannot be shifted.
Project WithSweepValue(const Project& project, SweepInput input, double value,
                       const Material* material = nullptr);
// The input's value in the project; for the temperature, the project's or
// else the material's reference temperature (0 when neither is known).
double SweepValueOf(const Project& project, SweepInput input, const Material* material = nullptr);

// What a sweep shows for one value of its input.
struct SweepPoint {
    double Value = 0.0;
    std::string Problem;            // empty when the calculation finished
    double Uniformity = 0.0;        // 1 - RMS deviation before adjustment, window's rule
    double LargestLipChange = 0.0;  // cm, largest |after - before| of a lip opening
    double InletPressure = 0.0;     // MPa, after adjustment
    double LongestRetention = 0.0;  // s, longest segment retention time after adjustment
};

SweepPoint SweepPointOf(double value, const Evaluation& evaluation);

// `count` values from `low` to `high`, both included, evenly spaced.
std::vector<double> SweepValues(double low, double high, int count);

// Runs the sweep point by point; `progress` is told after each point and
// may return false to stop (the points so far are returned).
std::vector<SweepPoint> RunSweep(const Project& project, SweepInput input,
                                 const std::vector<double>& values,
                                 const std::function<bool(int done)>& progress = {},
                                 const Material* material = nullptr);

// CSV of a sweep, a header line then one line per point, numbers in their
// shortest exact form, a point that did not finish with empty cells and its
// problem.
std::string SweepCsv(SweepInput input, const std::vector<SweepPoint>& points);

}  // namespace corvalith
