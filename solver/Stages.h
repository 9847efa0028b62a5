#pragma once

#include <array>
#include <string>

#include "solver/ProblemData.h"
#include "solver/Real.h"

namespace corvalith {

inline constexpr int FieldCount = 16;
using FieldTexts = std::array<std::string, FieldCount>;

// What reading the fields decided about the division count.
enum class InputCheck { Accepted, DivisionNotProper, DivisionNotEnough, DivisionTooMuch };

// The user's message for a refused division count; empty when accepted.
const char* InputCheckMessage(InputCheck check);

// Reads the sixteen fields in order into ProblemData, converting the
// viscosity to gf.s/cm2 for the Pa.s unit. Throws ConversionError at the
// first real field that is not a number.
InputCheck ReadInputFields(const FieldTexts& fields, int unitIndex, char separator,
                           ProblemData& pd);

// Discretisation.
void DeriveConstants(ProblemData& pd);
void DiscretiseDie(ProblemData& pd);

// Uniform-flow model.
void ComputeManifoldDrops(ProblemData& pd);
void ComputeInletConductances(ProblemData& pd);
void ComputeSlitPressureDrop(ProblemData& pd);
void ComputeInletPressure(ProblemData& pd);
void ComputeStartingPressures(ProblemData& pd);
void SetInitialLipOpenings(ProblemData& pd);
void ComputePressureFactor(ProblemData& pd);
void ComputeSegmentConductances(ProblemData& pd);
void BuildUniformFlowModel(ProblemData& pd);

// Pressure iteration and lip adjustment.
Real RootMeanSquare(int count, const double* values, Real reference);
// One Jacobi sweep of the reduced pressures; true when every node changed
// by no more than `tolerance` of its new value.
bool SweepReducedPressures(ProblemData& pd, double tolerance, int sweepNumber);
void MeasureDeviations(ProblemData& pd);
bool AllSegmentsUniform(const ProblemData& pd);
void AdjustSeriesConductances(ProblemData& pd);

// Adjusted results.
void ComputeLipOpenings(ProblemData& pd);
void ComputeAdjustedFlows(ProblemData& pd);
void ComputeMidFlows(ProblemData& pd);
void ComputeRetentionTimes(ProblemData& pd);

}  // namespace corvalith
