#pragma once

#include "solver/ProblemData.h"
#include "solver/Real.h"

namespace corvalith {

// The platform's power: exact for whole exponents, 0^x = 0 for x > 0, 1 for a
// zero exponent; otherwise exp(Exponent × ln Base).
Real GeneralPower(Real base, Real exponent);

// The four pressures of every segment from the state of the moment.
void ComputePressureDistribution(ProblemData& pd);

}  // namespace corvalith
