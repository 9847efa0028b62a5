#pragma once

#include <vector>

#include "solver/ProblemData.h"

namespace corvalith {

// Per-segment geometry in place of the die's straight tapers. An empty
// profile keeps the taper (for the lip: the initial lip height; for the
// manifold piece: the segment width, a manifold running straight along the
// die).
struct SegmentProfiles {
    std::vector<double> Slit1Length;            // cm, one value per segment
    std::vector<double> ManifoldRadius;         // cm
    std::vector<double> LipOpening;             // cm
    std::vector<double> ManifoldPieceLength{};  // cm, along the manifold's centre line
};

// Replaces the discretised tapers by the profiles; after DiscretiseDie.
// Throws std::invalid_argument when a profile does not hold one value per
// segment.
void ApplySegmentProfiles(const SegmentProfiles& profiles, ProblemData& pd);

struct NetworkSolution {
    bool Settled = false;
    int Sweeps = 0;
};

// The die whose inputs `pd` holds, with the profiles, as a network settled
// to `tolerance` without any lip adjustment: reduced pressures, flow
// deviations and segment outflows as the first settlement has them. Throws
// the stages' ArithmeticFault.
NetworkSolution SolveForwardNetwork(ProblemData& pd, const SegmentProfiles& profiles,
                                    double tolerance, int maxSweeps);

struct AdjustedNetwork {
    bool Finished = false;  // every segment within 1 % and the results computed
    int Passes = 0;         // adjustment passes
    int Sweeps = 0;         // sweeps of the settlements after the first
};

// Continues a network that SolveForwardNetwork settled as the calculation
// does after its first settlement: adjusts the series conductances until
// every segment is within 1 %, then computes lip openings, adjusted flows,
// retention times and the four pressures. Throws the stages' ArithmeticFault.
AdjustedNetwork AdjustForwardNetwork(ProblemData& pd, double tolerance, int maxSweeps,
                                     int maxPasses);

}  // namespace corvalith
