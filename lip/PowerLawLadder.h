#pragma once

#include <vector>

#include "solver/ProblemData.h"

namespace corvalith {

// The classic die network for the power law in closed form: node pressures
// p_0..p_N along the manifold, segment i drawing q_i = (mean pressure /
// A_i)^(1/n) through its slit(1), slit(2) and lip in series, the manifold
// piece i carrying C_i (p_i - p_i+1)^(1/n) (pi taken as 3.1415926, as the
// classic stages take it), the outflows summing to the total flow rate. The
// consistency factors out of the split and is taken as 1.
struct LadderSolution {
    bool Settled = false;
    int Iterations = 0;             // Newton steps
    std::vector<double> Deviation;  // N q_i / sum q - 1
    // [direction][segment]: d Deviation per unit step along each direction
    // asked for, at constant total flow.
    std::vector<std::vector<double>> DeviationSlope;
};

// The network of `pd` (after DiscretiseDie; cm, cm3/s) at the lip openings
// `lipCm` (one per segment), by Newton on the node pressures (the flows
// eliminated, a tridiagonal Jacobian) until no pressure moves by more than
// `tolerance` of itself; then the slopes along `directions` (lip opening
// changes per segment, cm): one LU factorisation of the Jacobian at the
// solution, one O(N) solve per direction.
LadderSolution SolvePowerLawLadder(const ProblemData& pd, const std::vector<double>& lipCm,
                                   double tolerance, int maxIterations,
                                   const std::vector<std::vector<double>>& directions = {});

}  // namespace corvalith
