#include "lip/BumpTest.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <string>

namespace corvalith {

namespace {

// Gauss-Newton passes at most; the response is nearly linear in the column.
constexpr int BumpPasses = 12;

}  // namespace

BumpColumn IdentifyBump(const BoltNetwork& network, const BoltSchedule& schedule, std::size_t bolt,
                        double turns, const std::vector<double>& changePercent) {
    const std::size_t bolts = schedule.Rows.size();
    const std::size_t segments = schedule.MiddleMm.size();
    if (bolt < 1 || bolt > bolts) {
        throw BoltInputError("--bolt " + std::to_string(bolt) + " is not on the die, which has " +
                             std::to_string(bolts) + (bolts == 1 ? " bolt" : " bolts"));
    }
    if (!(turns != 0.0) || !std::isfinite(turns))
        throw BoltInputError("--turns: a bump test needs a turn other than 0");
    const std::size_t k = bolt - 1;
    BumpColumn result;
    result.Bolt = bolt;
    result.Turns = turns;
    for (std::size_t i = 0; i < bolts; ++i) result.Model.push_back(schedule.Influence[i][k]);
    for (const double c : changePercent) result.MeasuredResponse.push_back(c / turns);

    // The schedule with every bolt moving the lip at itself only: its turns
    // are then the gap changes at the bolts in units of the gap per turn.
    BoltSchedule own = schedule;
    own.Influence = NeighbourInfluence(bolts, {});
    const std::vector<double> none(bolts, 0.0);
    const std::vector<double> before =
        ResponseAt(network, own, LipAtSegments(own, OpeningsAfterTurns(own, none)), false)
            .DeviationPercent;
    const auto responseOf = [&](const std::vector<double>& column, bool slopes) {
        std::vector<double> gap(bolts);
        for (std::size_t i = 0; i < bolts; ++i) gap[i] = turns * column[i];
        OutflowResponse at =
            ResponseAt(network, own, LipAtSegments(own, OpeningsAfterTurns(own, gap)), slopes);
        for (std::size_t s = 0; s < segments; ++s)
            at.DeviationPercent[s] = (at.DeviationPercent[s] - before[s]) / turns;
        return at;
    };
    result.ModelResponse = responseOf(result.Model, false).DeviationPercent;
    result.ForwardRuns = 2;

    std::vector<double> column(bolts, 0.0);
    column[k] = 1.0;
    double best = -1.0;
    for (int pass = 0; pass < BumpPasses; ++pass) {
        const OutflowResponse at = responseOf(column, true);
        ++result.ForwardRuns;
        Eigen::MatrixXd jacobian(static_cast<Eigen::Index>(segments),
                                 static_cast<Eigen::Index>(bolts - 1));
        Eigen::VectorXd miss(static_cast<Eigen::Index>(segments));
        double size = 0.0;
        for (std::size_t s = 0; s < segments; ++s) {
            const double m = at.DeviationPercent[s] - result.MeasuredResponse[s];
            miss(static_cast<Eigen::Index>(s)) = m;
            size += m * m;
            Eigen::Index c = 0;
            for (std::size_t j = 0; j < bolts; ++j) {
                if (j == k) continue;
                // d response / d column_j: turns * d deviation / d turn, per turn.
                jacobian(static_cast<Eigen::Index>(s), c++) = at.SlopePercentPerTurn[j][s];
            }
        }
        if (best >= 0.0 && !(size < best)) break;  // round-off
        best = size;
        result.Measured = column;
        result.FittedResponse = at.DeviationPercent;
        if (bolts < 2) break;
        const Eigen::VectorXd step = jacobian.colPivHouseholderQr().solve(miss);
        double moved = 0.0;
        Eigen::Index c = 0;
        for (std::size_t j = 0; j < bolts; ++j) {
            if (j == k) continue;
            column[j] -= step(c);
            moved = std::max(moved, std::fabs(step(c)));
            ++c;
        }
        if (!(moved > 1e-13)) break;
    }
    for (std::size_t s = 0; s < segments; ++s) {
        result.LargestMiss = std::max(
            result.LargestMiss, std::fabs(result.FittedResponse[s] - result.MeasuredResponse[s]));
    }
    for (const double v : result.Measured) {
        if (!std::isfinite(v))
            throw BoltInputError("the bump's column is beyond any number: check the profiles");
    }
    return result;
}

}  // namespace corvalith
