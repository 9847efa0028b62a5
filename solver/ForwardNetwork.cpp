/*
 * Solves the die as a flow network without field texts, messages or a report, using the stages of
 * the full calculation. SolveForwardNetwork prepares the state from the inputs in `pd`, puts the
 * profiles in and sweeps until the pressures settle. AdjustForwardNetwork carries on with the same
 * `pd` and starts from the measured deviations, so it should follow only a solution that settled.
 */
#include "solver/ForwardNetwork.h"

#include <stdexcept>
#include <string>

#include "report/PressureDistribution.h"
#include "solver/Stages.h"

namespace corvalith {

namespace {

// Copies a profile counted from 0 into an array counted from 1, so profile[0] goes to target[1].
// The size is checked before anything is copied, so a profile of the wrong length leaves its
// target as it was.
void Overwrite(const std::vector<double>& profile, const char* what, ProblemData& pd,
               SegmentArray& target) {
    if (profile.empty()) return;
    if (profile.size() != pd.DivisionCount) {
        throw std::invalid_argument(std::string("the ") + what + " profile has " +
                                    std::to_string(profile.size()) + " values for " +
                                    std::to_string(pd.DivisionCount) + " segments");
    }
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) target[i] = profile[i - 1];
}

}  // namespace

void ApplySegmentProfiles(const SegmentProfiles& profiles, ProblemData& pd) {
    Overwrite(profiles.Slit1Length, "slit(1) length", pd, pd.Slit1Length);
    Overwrite(profiles.ManifoldRadius, "manifold radius", pd, pd.ManifoldRadius);
    Overwrite(profiles.ManifoldPieceLength, "manifold piece length", pd, pd.ManifoldPieceLength);
}

NetworkSolution SolveForwardNetwork(ProblemData& pd, const SegmentProfiles& profiles,
                                    double tolerance, int maxSweeps) {
    DeriveConstants(pd);
    DiscretiseDie(pd);
    // DiscretiseDie fills the same arrays with the tapers, so profiles put in earlier would be
    // lost.
    ApplySegmentProfiles(profiles, pd);
    BuildUniformFlowModel(pd);
    // The lip profile goes in after the uniform model is built, and the segment conductances must
    // then be computed from the new openings.
    if (!profiles.LipOpening.empty()) {
        Overwrite(profiles.LipOpening, "lip opening", pd, pd.LipOpening);
        ComputeSegmentConductances(pd);
    }
    NetworkSolution solution;
    while (solution.Sweeps < maxSweeps) {
        ++solution.Sweeps;
        if (SweepReducedPressures(pd, tolerance, solution.Sweeps)) {
            solution.Settled = true;
            break;
        }
    }
    // Without settlement the deviations are not measured, and Sweeps equals the limit.
    if (solution.Settled) MeasureDeviations(pd);
    return solution;
}

AdjustedNetwork AdjustForwardNetwork(ProblemData& pd, double tolerance, int maxSweeps,
                                     int maxPasses) {
    AdjustedNetwork result;
    while (!AllSegmentsUniform(pd)) {
        // Returning here, or when a settlement fails, leaves Finished false and the final results
        // not computed.
        if (result.Passes == maxPasses) return result;
        AdjustSeriesConductances(pd);
        ++result.Passes;
        bool settled = false;
        // The limit holds for each pass anew, while result.Sweeps adds up over the passes:
        // settlements of 40 and 30 sweeps give 70.
        for (int sweep = 1; sweep <= maxSweeps && !settled; ++sweep) {
            ++result.Sweeps;
            settled = SweepReducedPressures(pd, tolerance, result.Sweeps);
        }
        if (!settled) return result;
        MeasureDeviations(pd);
    }
    ComputeLipOpenings(pd);
    ComputeAdjustedFlows(pd);
    ComputeMidFlows(pd);
    ComputeRetentionTimes(pd);
    ComputePressureDistribution(pd);
    result.Finished = true;
    return result;
}

}  // namespace corvalith
