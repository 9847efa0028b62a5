#include "lip/BoltFlow.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <string>

#include "lip/PowerLawLadder.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/Accuracy.h"

namespace corvalith {

namespace {

// Newton steps the network takes at most, as the calculation allows them.
constexpr int NetworkNewtonSteps = 100;

// Gauss-Newton passes at most: the outflow is nearly linear in the turns, so
// a handful settle to round-off.
constexpr int FlatPasses = 12;

// Lawson's reweighting converges linearly; the fit is a few dozen unknowns.
constexpr int LawsonPasses = 200;

std::vector<double> BoltXs(const BoltSchedule& schedule) {
    std::vector<double> x;
    for (const BoltRow& row : schedule.Rows) x.push_back(row.XMm);
    return x;
}

// The y that makes the largest |miss - a y| least (a minimax fit): Lawson's
// iteratively reweighted least squares, each weight multiplied by its
// segment's miss, from the plain least-squares fit.
Eigen::VectorXd SmallestLargestMiss(const Eigen::MatrixXd& a, const Eigen::VectorXd& miss) {
    Eigen::VectorXd weight =
        Eigen::VectorXd::Constant(a.rows(), 1.0 / static_cast<double>(a.rows()));
    Eigen::VectorXd best = a.colPivHouseholderQr().solve(miss);
    double bestLargest = (miss - a * best).cwiseAbs().maxCoeff();
    for (int pass = 0; pass < LawsonPasses; ++pass) {
        const Eigen::VectorXd root = weight.cwiseSqrt();
        const Eigen::VectorXd y =
            (root.asDiagonal() * a).colPivHouseholderQr().solve(root.asDiagonal() * miss);
        const Eigen::VectorXd e = (miss - a * y).cwiseAbs();
        const double largest = e.maxCoeff();
        if (largest < bestLargest) {
            bestLargest = largest;
            best = y;
        }
        weight = weight.cwiseProduct(e);
        const double sum = weight.sum();
        if (!(sum > 0.0)) break;
        weight /= sum;
    }
    return best;
}

}  // namespace

BoltNetwork NetworkFor(const ProblemData& adjusted, const std::optional<Melt>& melt) {
    return BoltNetwork{adjusted, melt};
}

std::vector<double> LipAtSegments(const BoltSchedule& schedule,
                                  const std::vector<double>& boltOpeningMm) {
    std::vector<double> lip = InterpolateLip(BoltXs(schedule), boltOpeningMm, schedule.MiddleMm,
                                             LipInterpolation::Linear);
    for (double& v : lip) v /= 10.0;
    return lip;
}

std::vector<double> OpeningsAfterTurns(const BoltSchedule& schedule,
                                       const std::vector<double>& turns) {
    const std::size_t bolts = schedule.Rows.size();
    std::vector<double> opening(bolts);
    for (std::size_t i = 0; i < bolts; ++i) {
        double change = 0.0;
        for (std::size_t j = 0; j < bolts; ++j) change += schedule.Influence[i][j] * turns[j];
        opening[i] = schedule.Rows[i].CurrentMm + change * schedule.GapPerTurnMm;
    }
    return opening;
}

Matrix LipChangePerTurn(const BoltSchedule& schedule) {
    const std::size_t bolts = schedule.Rows.size();
    const std::size_t segments = schedule.MiddleMm.size();
    const Matrix blend = SegmentChangePerAdvance(BoltXs(schedule), schedule.MiddleMm);
    Matrix perTurn(bolts, std::vector<double>(segments, 0.0));
    for (std::size_t j = 0; j < bolts; ++j) {
        for (std::size_t k = 0; k < segments; ++k) {
            for (std::size_t i = 0; i < bolts; ++i)
                perTurn[j][k] += blend[i][k] * schedule.Influence[i][j];
            perTurn[j][k] *= schedule.GapPerTurnMm / 10.0;
        }
    }
    return perTurn;
}

OutflowResponse ResponseAt(const BoltNetwork& network, const BoltSchedule& schedule,
                           const std::vector<double>& lipCm, bool slopes) {
    const Matrix directions = slopes ? LipChangePerTurn(schedule) : Matrix{};
    bool settled = false;
    std::vector<double> deviation;
    std::vector<std::vector<double>> slope;
    if (network.Law) {
        MeltNetworkSlopes solved = SolveMeltNetworkSlopes(
            network.Die, *network.Law, ConvergedTolerance, NetworkNewtonSteps, lipCm, directions);
        settled = solved.Network.Settled;
        deviation = std::move(solved.Network.Deviation);
        slope = std::move(solved.DeviationSlope);
    } else {
        LadderSolution solved = SolvePowerLawLadder(network.Die, lipCm, ConvergedTolerance,
                                                    NetworkNewtonSteps, directions);
        settled = solved.Settled;
        deviation = std::move(solved.Deviation);
        slope = std::move(solved.DeviationSlope);
    }
    if (!settled) {
        throw SensitivityNotSettled("the network at a changed lip did not settle within " +
                                    std::to_string(NetworkNewtonSteps) + " Newton steps");
    }
    OutflowResponse response;
    for (const double d : deviation) {
        if (!std::isfinite(d)) {
            throw SensitivityNotSettled("the network at a changed lip has no finite outflow");
        }
        response.DeviationPercent.push_back(100.0 * d);
    }
    for (const auto& column : slope) {
        std::vector<double> percent;
        for (const double v : column) {
            if (!std::isfinite(v)) {
                throw BoltInputError(
                    "--sensitivity: the change per turn is beyond any number (check --lead)");
            }
            percent.push_back(100.0 * v);
        }
        response.SlopePercentPerTurn.push_back(std::move(percent));
    }
    return response;
}

FlatOutflow SolveFlatOutflow(const BoltNetwork& network, const BoltSchedule& schedule,
                             const std::vector<double>& start,
                             const std::vector<double>& targetPercent) {
    const std::size_t bolts = schedule.Rows.size();
    const std::size_t segments = schedule.MiddleMm.size();
    const std::vector<double> target =
        targetPercent.empty() ? std::vector<double>(segments, 0.0) : targetPercent;
    const auto largestMiss = [&](const std::vector<double>& deviation) {
        double largest = 0.0;
        for (std::size_t k = 0; k < segments; ++k)
            largest = std::max(largest, std::fabs(deviation[k] - target[k]));
        return largest;
    };
    FlatOutflow best;
    std::vector<double> turns = start;
    // Opening every bolt alike hardly moves the split (its slope is some
    // thousand times smaller than a single bolt's): the turns keep the mean
    // lip opening of `start`, and shape the lip within that level.
    const Matrix perTurn = LipChangePerTurn(schedule);
    Eigen::MatrixXd mean(static_cast<Eigen::Index>(bolts), 1);
    for (std::size_t j = 0; j < bolts; ++j) {
        double sum = 0.0;
        for (const double v : perTurn[j]) sum += v;
        mean(static_cast<Eigen::Index>(j), 0) = sum / static_cast<double>(segments);
    }
    const Eigen::MatrixXd q = Eigen::HouseholderQR<Eigen::MatrixXd>(mean).householderQ();
    // Columns spanning the turns that leave the mean opening as it is.
    const Eigen::MatrixXd level = q.rightCols(static_cast<Eigen::Index>(bolts) - 1);
    for (int pass = 0; pass < FlatPasses; ++pass) {
        const OutflowResponse at = ResponseAt(
            network, schedule, LipAtSegments(schedule, OpeningsAfterTurns(schedule, turns)), true);
        ++best.ForwardRuns;
        Eigen::MatrixXd jacobian(static_cast<Eigen::Index>(segments),
                                 static_cast<Eigen::Index>(bolts));
        Eigen::VectorXd miss(static_cast<Eigen::Index>(segments));
        for (std::size_t k = 0; k < segments; ++k) {
            const double m = at.DeviationPercent[k] - target[k];
            miss(static_cast<Eigen::Index>(k)) = m;
            for (std::size_t j = 0; j < bolts; ++j)
                jacobian(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(j)) =
                    at.SlopePercentPerTurn[j][k];
        }
        const double largest = largestMiss(at.DeviationPercent);
        // No longer falling: what is left is the model's reach, or round-off.
        if (pass > 0 && !(largest < best.LargestPercent)) break;
        best.Turns = turns;
        best.DeviationPercent = at.DeviationPercent;
        best.LargestPercent = largest;
        if (bolts < 2) break;  // one bolt moves the level only
        Eigen::VectorXd step = level * SmallestLargestMiss(jacobian * level, miss);
        // A profile far from what the lip can give asks for a step that
        // would close a segment: shorten it until every opening stays
        // above a tenth of the smallest now.
        const std::vector<double> lipNow =
            LipAtSegments(schedule, OpeningsAfterTurns(schedule, best.Turns));
        const double floor = 0.1 * *std::min_element(lipNow.begin(), lipNow.end());
        std::vector<double> next(bolts);
        for (int halving = 0; halving < 60; ++halving, step *= 0.5) {
            for (std::size_t j = 0; j < bolts; ++j)
                next[j] = best.Turns[j] - step(static_cast<Eigen::Index>(j));
            const std::vector<double> lip =
                LipAtSegments(schedule, OpeningsAfterTurns(schedule, next));
            if (*std::min_element(lip.begin(), lip.end()) > floor) break;
        }
        double moved = 0.0;
        for (std::size_t j = 0; j < bolts; ++j) {
            moved = std::max(moved, std::fabs(next[j] - turns[j]));
            turns[j] = next[j];
        }
        if (!(moved > 1e-12)) break;
    }
    return best;
}

PredictedOutflow PredictOutflow(BoltSchedule& schedule, const BoltNetwork& network, double minTurn,
                                bool solve, const std::vector<double>& targetPercent) {
    const std::size_t segments = schedule.MiddleMm.size();
    const std::vector<double> target =
        targetPercent.empty() ? std::vector<double>(segments, 0.0) : targetPercent;
    PredictedOutflow predicted;
    std::vector<double> turns;
    for (const BoltRow& row : schedule.Rows) turns.push_back(row.Turns);
    const OutflowResponse first = ResponseAt(
        network, schedule, LipAtSegments(schedule, OpeningsAfterTurns(schedule, turns)), false);
    predicted.DeviationPercent = first.DeviationPercent;
    predicted.ForwardRuns = 1;
    if (solve) {
        predicted.Solved = true;
        predicted.TargetTurns = turns;
        const FlatOutflow flat = SolveFlatOutflow(network, schedule, turns, target);
        predicted.ForwardRuns += flat.ForwardRuns;
        for (std::size_t k = 0; k < segments; ++k) {
            predicted.TargetsLargestPercent = std::max(
                predicted.TargetsLargestPercent, std::fabs(first.DeviationPercent[k] - target[k]));
        }
        SetTurns(schedule, flat.Turns, minTurn);
        predicted.DeviationPercent = flat.DeviationPercent;
    }
    for (std::size_t k = 0; k < segments; ++k) {
        const double miss = std::fabs(predicted.DeviationPercent[k] - target[k]);
        if (predicted.LargestSegment == 0 || miss > predicted.LargestPercent) {
            predicted.LargestPercent = miss;
            predicted.LargestSegment = k + 1;
        }
    }
    return predicted;
}

namespace {

Matrix SlopesAtAdjusted(const ProblemData& adjusted, const BoltSchedule& schedule,
                        const std::optional<Melt>& melt) {
    std::vector<double> lip(
        adjusted.LipOpening.begin() + 1,
        adjusted.LipOpening.begin() + 1 + static_cast<std::ptrdiff_t>(adjusted.DivisionCount));
    return ResponseAt(NetworkFor(adjusted, melt), schedule, lip, true).SlopePercentPerTurn;
}

}  // namespace

Matrix OutflowSensitivity(const ProblemData& adjusted, const BoltSchedule& schedule) {
    return SlopesAtAdjusted(adjusted, schedule, std::nullopt);
}

Matrix OutflowSensitivity(const ProblemData& adjusted, const BoltSchedule& schedule,
                          const Melt& melt) {
    return SlopesAtAdjusted(adjusted, schedule, melt);
}

void SetTurns(BoltSchedule& schedule, const std::vector<double>& turns, double minTurn) {
    const std::vector<double> opening = OpeningsAfterTurns(schedule, turns);
    for (std::size_t j = 0; j < schedule.Rows.size(); ++j) {
        BoltRow& row = schedule.Rows[j];
        row.TargetMm = opening[j];
        row.ChangeUm = (opening[j] - row.CurrentMm) * 1000.0;
        row.Turns = turns[j];
        row.AdvanceMm = turns[j] * schedule.GapPerTurnMm;
        row.Degrees = turns[j] * 360.0;
        row.Direction = std::fabs(row.Turns) < minTurn ? TurnDirection::Leave
                        : row.Turns > 0.0              ? TurnDirection::Out
                                                       : TurnDirection::In;
        for (const double v : {row.TargetMm, row.ChangeUm, row.Turns, row.Degrees}) {
            if (!std::isfinite(v)) {
                throw BoltInputError("bolt " + std::to_string(row.Bolt) +
                                     ": the turns are beyond any number (check --lead, "
                                     "--transmission and the current openings)");
            }
        }
    }
}

}  // namespace corvalith
