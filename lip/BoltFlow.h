#pragma once

#include <optional>
#include <vector>

#include "fluid/Melt.h"
#include "lip/BoltSchedule.h"
#include "solver/ProblemData.h"

namespace corvalith {

// The die's ladder network as the bolts act on it, settled to
// ConvergedTolerance by Newton.
struct BoltNetwork {
    ProblemData Die;          // as the calculation discretised it
    std::optional<Melt> Law;  // none: the fields' power law, in closed form
};

// The die of `adjusted` with `melt` (its network of meltnetwork/); without
// one, the classic converged network of the fields' power law
// (lip/PowerLawLadder.h).
BoltNetwork NetworkFor(const ProblemData& adjusted, const std::optional<Melt>& melt);

// Every segment's lip opening (cm) from openings at the bolts (mm): linear
// between bolts, held beyond the outer ones.
std::vector<double> LipAtSegments(const BoltSchedule& schedule,
                                  const std::vector<double>& boltOpeningMm);

// The openings at the bolts (mm) after `turns`: current + influence * turns
// * gap per turn.
std::vector<double> OpeningsAfterTurns(const BoltSchedule& schedule,
                                       const std::vector<double>& turns);

// [bolt][segment]: the lip opening change (cm) one turn out of each bolt makes.
Matrix LipChangePerTurn(const BoltSchedule& schedule);

struct OutflowResponse {
    std::vector<double> DeviationPercent;  // per segment, of the mean outflow
    Matrix SlopePercentPerTurn;            // [bolt][segment], when asked for
};

// The network at the segment openings `lipCm`: its outflow deviations, and
// with `slopes` their derivative per turn of each bolt. Throws
// SensitivityNotSettled when the network does not settle.
OutflowResponse ResponseAt(const BoltNetwork& network, const BoltSchedule& schedule,
                           const std::vector<double>& lipCm, bool slopes);

struct FlatOutflow {
    std::vector<double> Turns;             // per bolt
    std::vector<double> DeviationPercent;  // predicted after the turns, per segment
    double LargestPercent = 0.0;           // largest |deviation - target|
    int ForwardRuns = 0;
};

// The turns from the current openings whose predicted outflow comes nearest
// `targetPercent` (per segment; empty: uniform) at its worst segment: Newton
// on the turns with the network's slopes as the Jacobian, each step the
// minimax fit of the linearised misses, from `start`, keeping the mean lip
// opening `start` gives (opening every bolt alike hardly moves the split).
// With fewer bolts than segments the lip between bolts (linear) leaves a
// remainder: LargestPercent. Throws SensitivityNotSettled.
FlatOutflow SolveFlatOutflow(const BoltNetwork& network, const BoltSchedule& schedule,
                             const std::vector<double>& start,
                             const std::vector<double>& targetPercent = {});

// The schedule with its rows set to `turns`: advance, turns, degrees and
// direction, the target the opening the turns give at the bolt and the
// change the gap change that makes there. Throws BoltInputError for a value
// beyond a double.
void SetTurns(BoltSchedule& schedule, const std::vector<double>& turns, double minTurn);

// What the network predicts for a schedule's turns.
struct PredictedOutflow {
    bool Solved = false;                   // the turns were solved for the outflow
    std::vector<double> DeviationPercent;  // per segment after the turns
    double LargestPercent = 0.0;           // largest |deviation - target|
    std::size_t LargestSegment = 0;        // from 1
    // Solved: the prediction for the turns that set the openings at the
    // bolts to their targets, the schedule's turns before the solve.
    std::vector<double> TargetTurns;
    double TargetsLargestPercent = 0.0;
    int ForwardRuns = 0;
};

// The outflow after the schedule's turns from a forward run of the network
// with the turns applied; with `solve`, the turns first become those of
// SolveFlatOutflow from the schedule's own (SetTurns). Throws as those do.
PredictedOutflow PredictOutflow(BoltSchedule& schedule, const BoltNetwork& network, double minTurn,
                                bool solve, const std::vector<double>& targetPercent = {});

}  // namespace corvalith
