#pragma once

#include <array>
#include <string>
#include <vector>

#include "fluid/ElementLaws.h"
#include "fluid/Melt.h"
#include "solver/ProblemData.h"

namespace corvalith {

// The die's ladder network for a generalized Newtonian melt: node pressures
// p_1..p_N+1 along the manifold, segment i drawing q_i through its slit(1),
// slit(2) and lip in series at its mean node pressure, the manifold piece i
// carrying q_i / 2 plus every downstream outflow, and the outflows summing
// to the total flow rate.
struct MeltNetwork {
    bool Settled = false;
    int Iterations = 0;                // Newton steps
    std::vector<double> NodePressure;  // Pa, nodes 1..N+1 at 0..N
    std::vector<double> SegmentFlow;   // m3/s, segments 1..N at 0..N-1
    std::vector<double> Deviation;     // N q_i / sum q - 1
    // At the last pressures and flows: each segment's slit(1), slit(2) and
    // lip drop (Pa) and wall shear rate (1/s, of the network's melt at the
    // shifted flow, see ElementShifts), and each manifold piece's wall rate.
    std::vector<std::array<double, 3>> SlitDrop;
    std::vector<std::array<double, 3>> SlitWallRate;
    std::vector<double> PieceWallRate;
};

// Time-temperature shifts per element (a die at other temperatures than the
// melt's): an element at shift a carries its flow Q at the wall stress the
// network's melt needs for a * Q, as eta(rate, T) = a eta(a rate, T0) gives.
// Empty vectors, or none at all, mean a = 1 everywhere.
struct ElementShifts {
    std::vector<double> Piece;                // manifold pieces 1..N at 0..N-1
    std::vector<std::array<double, 3>> Slit;  // slit(1), slit(2), lip of segments 1..N
};

// Solves the network of the die `pd` holds after DiscretiseDie (lengths in
// cm, flow rate in cm3/s; the lip openings are pd.LipOpening when
// `lipOpenings` is given, one per segment in cm, else the initial lip
// height). Newton on the node pressures and segment flows together (a
// Jacobian of band width 5), halving steps that do not lower the residual,
// until no pressure or flow moves by more than `tolerance` of itself.
// Newton starts from `start`'s pressures and flows when given (a
// neighbouring solution), else from the uniform-outflow estimate.
MeltNetwork SolveMeltNetwork(const ProblemData& pd, const Melt& melt, double tolerance,
                             int maxIterations, const std::vector<double>& lipOpenings = {},
                             const ElementShifts* shifts = nullptr,
                             const MeltNetwork* start = nullptr);

// The lip opening (m) at which a slit of `length` (m) passes `perWidth`
// (m2/s) under `drop` (Pa), from `guess` (m): Newton in ln h, the lip
// adjustment's own solve.
double LipOpeningFor(const PreparedMelt& melt, double length, double drop, double perWidth,
                     double guess);

// A solved network with the slopes of its outflows along given lip changes.
struct MeltNetworkSlopes {
    MeltNetwork Network;
    // [direction][segment]: d (N q_i / sum q - 1) per unit step along the
    // direction, at constant total flow; empty when the network did not settle.
    std::vector<std::vector<double>> DeviationSlope;
};

// SolveMeltNetwork, then at its solution the implicit derivative of the
// outflows along each direction (directions[j][i]: the lip opening change
// of segment i, cm, per unit step of direction j): one LU factorisation of
// the band Jacobian, one O(N) back substitution per direction.
MeltNetworkSlopes SolveMeltNetworkSlopes(const ProblemData& pd, const Melt& melt,
                                         double tolerance, int maxIterations,
                                         const std::vector<double>& lipOpenings,
                                         const std::vector<std::vector<double>>& directions);

struct AdjustedMeltNetwork {
    bool Finished = false;           // every segment within 1 %
    int Passes = 0;                  // adjustment passes
    std::vector<double> LipOpening;  // cm, segments 1..N at 0..N-1
    MeltNetwork Network;             // the network at the last lip openings
    std::string Problem;             // why it could not finish, when it did not
};

// The lip adjustment of the calculation for the melt: while a segment's
// outflow deviates from the mean by more than 1 %, every lip opening is set
// so that its segment passes the mean flow at its present mean pressure
// (slit(1) and slit(2) at the mean flow take their share of the drop, the
// lip the rest), and the network is solved again. Starts from `first`, the
// network at the initial lip height.
AdjustedMeltNetwork AdjustMeltNetwork(const ProblemData& pd, const Melt& melt,
                                      const MeltNetwork& first, double tolerance, int maxIterations,
                                      int maxPasses);

// Writes a solved network (SI) at the given lip openings (cm, one per
// segment) into the state the report sections read: pressures in gf/cm2 as
// the classic stages keep them, segment flows in cm3/s, the deviations and
// their root mean square. False when a flow is not positive or a value not
// finite.
bool TakeMeltNetwork(ProblemData& pd, const Melt& melt, const MeltNetwork& network,
                     const std::vector<double>& lipOpenings);
// The same with the slit drops the network holds (SlitDrop), as the die
// temperatures give them at each element's own temperature.
bool TakeMeltNetworkAtDrops(ProblemData& pd, const MeltNetwork& network,
                            const std::vector<double>& lipOpenings);

}  // namespace corvalith
