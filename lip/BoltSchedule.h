#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fluid/Melt.h"
#include "solver/ProblemData.h"

namespace corvalith {

// A bolt setting that cannot be worked out; the text names what to change.
class BoltInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Row i, column j.
using Matrix = std::vector<std::vector<double>>;

enum class LipInterpolation {
    Linear,         // piecewise linear between the points
    MonotoneCubic,  // Fritsch-Carlson: no overshoot between the points
};

// The curve through (xs, ys), xs rising, at each of `at`; held at the end
// values beyond the outer points.
std::vector<double> InterpolateLip(const std::vector<double>& xs, const std::vector<double>& ys,
                                   const std::vector<double>& at, LipInterpolation how);

// More would make neither a schedule nor a solvable influence matrix.
inline constexpr std::size_t MaxBolts = 1000;

// Bolt j (from 1) at first + (j - 1) * pitch, every one within [0, dieLength];
// all in mm. Throws BoltInputError when none lies within or more than
// MaxBolts would.
std::vector<double> BoltPositions(double firstMm, double pitchMm, double dieLengthMm);

// The banded symmetric influence: 1 on the diagonal, ratios[k - 1] at the
// k-th neighbour on either side.
Matrix NeighbourInfluence(std::size_t bolts, const std::vector<double>& ratios);

// An influence figure beyond this is no gap ratio but a slip of the pen.
inline constexpr double MaxInfluenceRatio = 10.0;

// Refused above this 2-norm condition number: the matrix then lies within
// 0.1 % of a singular one, closer than any bump test measures it.
inline constexpr double MaxInfluenceCondition = 1000.0;

struct InfluenceSolution {
    std::vector<double> Advances;  // in the unit of the changes
    double Condition = 1.0;        // largest over smallest singular value
};

// The advances a with influence * a = change. Throws BoltInputError, naming
// `source`, when the matrix is not square of the bolts' size, has a zero
// diagonal, holds a figure beyond MaxInfluenceRatio, is singular, has a
// condition number above MaxInfluenceCondition, or is not strictly diagonally
// dominant (a row's diagonal not above the sum of its other figures' sizes).
InfluenceSolution SolveInfluence(const Matrix& influence, const std::vector<double>& change,
                                 const std::string& source);

enum class TurnDirection {
    Leave,  // less than the smallest turn anyone sets
    Out,    // opens the lip
    In,     // a push bolt turned in closes the lip
};

struct BoltSettings {
    double PitchMm = 25.4;
    double FirstMm = 12.7;
    double LeadMm = 0.5;        // bolt travel per revolution
    double Transmission = 1.0;  // gap change per unit of bolt travel, (0, 1]
    double MinTurn = 1.0 / 16.0;
    LipInterpolation Interpolation = LipInterpolation::Linear;
    // Opening at each bolt now, mm; empty: the initial lip height everywhere.
    std::vector<double> CurrentMm;
    // Gap change at bolt i per unit advance of bolt j; empty: uncoupled.
    Matrix Influence;
    std::string InfluenceSource;  // names the matrix in messages
};

struct BoltRow {
    int Bolt = 0;
    double XMm = 0.0;
    double CurrentMm = 0.0;
    double TargetMm = 0.0;
    double ChangeUm = 0.0;   // target - current
    double AdvanceMm = 0.0;  // gap change the bolt makes at itself
    double Turns = 0.0;      // positive opens
    double Degrees = 0.0;
    TurnDirection Direction = TurnDirection::Leave;
};

struct BoltSchedule {
    std::vector<BoltRow> Rows;
    std::vector<double> MiddleMm;           // segment middles
    std::vector<double> AdjustedOpeningMm;  // the calculation's openings there
    std::optional<double> Condition;        // of the influence matrix, when coupled
    Matrix Influence;                       // identity when uncoupled
    double GapPerTurnMm = 0.0;              // transmission * lead
};

// Turns that take the lip from the current openings to the calculation's
// adjusted openings (ProblemData after RunCalculation: LipOpening and
// Position in cm). Throws BoltInputError.
BoltSchedule ComputeBoltSchedule(const ProblemData& adjusted, const BoltSettings& settings);

// The change of every segment's lip opening per unit advance at the bolts:
// [bolt][segment]. Between two bolts a segment middle takes the linear
// blend of their advances; beyond the outer bolts it follows the nearer one.
Matrix SegmentChangePerAdvance(const std::vector<double>& boltXMm,
                               const std::vector<double>& middleMm);

// Central-difference step: the largest segment opening change, in cm.
inline constexpr double SensitivityStepCm = 1e-4;

// The network did not settle within its sweep limit at a changed lip.
class SensitivityNotSettled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// For each bolt, the slope of every segment's outflow in % of the mean
// outflow per turn out (opening): [bolt][segment], at the adjusted openings
// along the lip change one turn makes (influence and blending included),
// at constant total flow. The derivative of the network settled to
// ConvergedTolerance: one factorisation of its band Jacobian, one solve per
// bolt (lip/BoltFlow.h). A power-law die's split does not depend on the flow
// level. Throws SensitivityNotSettled and BoltInputError for a change beyond
// a double.
Matrix OutflowSensitivity(const ProblemData& adjusted, const BoltSchedule& schedule);

// The same for a generalized Newtonian melt, from its network at the total
// flow rate (whose split does depend on the flow level): `adjusted` as a
// melt's calculation leaves it.
Matrix OutflowSensitivity(const ProblemData& adjusted, const BoltSchedule& schedule,
                          const Melt& melt);

// The same slopes by central differences of two forward runs per bolt, the
// largest segment opening step SensitivityStepCm: the classic network
// settled to ConvergedTolerance by its sweeps, or the melt's network. Slow;
// kept to check the derivative against. Throws as above and the network's
// ArithmeticFault.
Matrix OutflowSensitivityByDifferences(const ProblemData& adjusted, const BoltSchedule& schedule);
Matrix OutflowSensitivityByDifferences(const ProblemData& adjusted, const BoltSchedule& schedule,
                                       const Melt& melt);

}  // namespace corvalith
