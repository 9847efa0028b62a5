#include "lip/BoltSchedule.h"

#include <Eigen/Dense>
#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "solver/Accuracy.h"
#include "solver/ForwardNetwork.h"
#include "meltnetwork/MeltNetwork.h"

namespace corvalith {

namespace {

std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Index k with xs[k] <= x < xs[k + 1]; x lies strictly inside the range.
std::size_t IntervalOf(const std::vector<double>& xs, double x) {
    const auto above = std::upper_bound(xs.begin(), xs.end(), x);
    return static_cast<std::size_t>(above - xs.begin()) - 1;
}

// Fritsch and Carlson (1980): secant-mean tangents, zero at a local extreme,
// cut back where they would overshoot.
std::vector<double> MonotoneTangents(const std::vector<double>& xs, const std::vector<double>& ys) {
    const std::size_t n = xs.size();
    std::vector<double> secant(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) secant[k] = (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
    std::vector<double> m(n);
    m[0] = secant[0];
    m[n - 1] = secant[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k) {
        m[k] = secant[k - 1] * secant[k] > 0.0 ? (secant[k - 1] + secant[k]) / 2.0 : 0.0;
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (secant[k] == 0.0) {
            m[k] = 0.0;
            m[k + 1] = 0.0;
            continue;
        }
        const double alpha = m[k] / secant[k];
        const double beta = m[k + 1] / secant[k];
        const double length = std::hypot(alpha, beta);
        if (length > 3.0) {
            m[k] = 3.0 / length * alpha * secant[k];
            m[k + 1] = 3.0 / length * beta * secant[k];
        }
    }
    return m;
}

Eigen::MatrixXd ToEigen(const Matrix& a) {
    Eigen::MatrixXd m(static_cast<Eigen::Index>(a.size()), static_cast<Eigen::Index>(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < a.size(); ++j) {
            m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = a[i][j];
        }
    }
    return m;
}

Matrix Identity(std::size_t size) { return NeighbourInfluence(size, {}); }

}  // namespace

std::vector<double> InterpolateLip(const std::vector<double>& xs, const std::vector<double>& ys,
                                   const std::vector<double>& at, LipInterpolation how) {
    std::vector<double> values;
    values.reserve(at.size());
    if (xs.empty()) return values;
    std::vector<double> tangents;
    if (how == LipInterpolation::MonotoneCubic && xs.size() > 1)
        tangents = MonotoneTangents(xs, ys);
    for (const double x : at) {
        if (x <= xs.front()) {
            values.push_back(ys.front());
            continue;
        }
        if (x >= xs.back()) {
            values.push_back(ys.back());
            continue;
        }
        const std::size_t k = IntervalOf(xs, x);
        const double h = xs[k + 1] - xs[k];
        const double t = (x - xs[k]) / h;
        if (tangents.empty()) {
            values.push_back(ys[k] + (ys[k + 1] - ys[k]) * t);
            continue;
        }
        // Cubic Hermite basis on the interval.
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
        const double h10 = t3 - 2.0 * t2 + t;
        const double h01 = -2.0 * t3 + 3.0 * t2;
        const double h11 = t3 - t2;
        values.push_back(h00 * ys[k] + h10 * h * tangents[k] + h01 * ys[k + 1] +
                         h11 * h * tangents[k + 1]);
    }
    return values;
}

std::vector<double> BoltPositions(double firstMm, double pitchMm, double dieLengthMm) {
    std::vector<double> positions;
    // A bolt set exactly at the die end still counts after the rounding of
    // first + (j - 1) * pitch.
    const double end = dieLengthMm + 1e-9 * std::max(1.0, dieLengthMm);
    for (std::size_t j = 0;; ++j) {
        const double x = firstMm + static_cast<double>(j) * pitchMm;
        if (!(x <= end)) break;
        if (positions.size() == MaxBolts) {
            throw BoltInputError("--pitch " + Text(pitchMm) + " puts more than " +
                                 std::to_string(MaxBolts) + " bolts on the " + Text(dieLengthMm) +
                                 " mm die");
        }
        if (x >= 0.0) positions.push_back(std::min(x, dieLengthMm));
    }
    if (positions.empty()) {
        throw BoltInputError("--first " + Text(firstMm) + " puts no bolt within the die (0 to " +
                             Text(dieLengthMm) + " mm)");
    }
    return positions;
}

Matrix NeighbourInfluence(std::size_t bolts, const std::vector<double>& ratios) {
    Matrix a(bolts, std::vector<double>(bolts, 0.0));
    for (std::size_t i = 0; i < bolts; ++i) {
        for (std::size_t j = 0; j < bolts; ++j) {
            const std::size_t distance = i > j ? i - j : j - i;
            if (distance == 0)
                a[i][j] = 1.0;
            else if (distance <= ratios.size())
                a[i][j] = ratios[distance - 1];
        }
    }
    return a;
}

InfluenceSolution SolveInfluence(const Matrix& influence, const std::vector<double>& change,
                                 const std::string& source) {
    const std::size_t n = change.size();
    if (influence.size() != n) {
        throw BoltInputError(source + ": " + std::to_string(influence.size()) + " rows for " +
                             std::to_string(n) + (n == 1 ? " bolt" : " bolts"));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (influence[i].size() != n) {
            throw BoltInputError(source + ": row " + std::to_string(i + 1) + " holds " +
                                 std::to_string(influence[i].size()) + " figures for " +
                                 std::to_string(n) + (n == 1 ? " bolt" : " bolts"));
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (!(std::fabs(influence[i][j]) <= MaxInfluenceRatio)) {
                throw BoltInputError(source + ": row " + std::to_string(i + 1) + ", column " +
                                     std::to_string(j + 1) + ": " + Text(influence[i][j]) +
                                     " is no gap ratio (within +-" + Text(MaxInfluenceRatio) + ")");
            }
        }
        if (influence[i][i] == 0.0) {
            throw BoltInputError(source + ": the diagonal is 0 at bolt " + std::to_string(i + 1) +
                                 ": that bolt would not move the lip where it stands");
        }
    }
    const Eigen::MatrixXd a = ToEigen(influence);
#ifdef __EMSCRIPTEN__
    // The page's module takes Jacobi's SVD alone, 25 KB lighter gzipped; the divide-and-conquer
    // one below calls it for fewer than 16 bolts and is 6 times faster at 128.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
#else
    const Eigen::BDCSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
#endif
    const auto& sigma = svd.singularValues();
    const double largest = sigma(0);
    const double smallest = sigma(sigma.size() - 1);
    const std::string advice =
        "; the lip cannot be set to the targets bolt by bolt. Check the figures (a first "
        "neighbour of 0.5 or more leaves a zigzag of the lip out of reach), or schedule the "
        "bolts uncoupled with --neighbour 0";
    if (!(smallest > largest * static_cast<double>(n) * std::numeric_limits<double>::epsilon())) {
        throw BoltInputError(source + ": the influence matrix is singular (condition number " +
                             (smallest > 0.0 ? Text(largest / smallest) : std::string("infinite")) +
                             ")" + advice);
    }
    InfluenceSolution solution;
    solution.Condition = largest / smallest;
    if (!(solution.Condition <= MaxInfluenceCondition)) {
        throw BoltInputError(source + ": the influence matrix has condition number " +
                             Text(solution.Condition) + ", above the bound of " +
                             Text(MaxInfluenceCondition) +
                             " (within 0.1 % of a singular matrix, the advances would be "
                             "meaningless)" +
                             advice);
    }
    // A bolt that moves its neighbours' gap as much as its own, all together,
    // asks a zigzag of turns for a smooth target (a first neighbour of 0.6
    // gives some +-0.5 turn on the default die): no lip bends so.
    for (std::size_t i = 0; i < n; ++i) {
        double others = 0.0;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i) others += std::fabs(influence[i][j]);
        if (!(std::fabs(influence[i][i]) > others)) {
            throw BoltInputError(
                source + ": the influence matrix is not diagonally dominant at bolt " +
                std::to_string(i + 1) + " (" + Text(std::fabs(influence[i][i])) +
                " at itself against " + Text(others) +
                " at the other bolts together): a bolt must move the lip at itself more than at "
                "all the others, else a smooth target asks for a zigzag of turns from bolt to "
                "bolt. Check the figures (a first neighbour of 0.5 or more is out of reach), or "
                "schedule the bolts uncoupled with --neighbour 0");
        }
    }
    Eigen::VectorXd b(static_cast<Eigen::Index>(n));
    for (std::size_t i = 0; i < n; ++i) b(static_cast<Eigen::Index>(i)) = change[i];
    const Eigen::VectorXd x = svd.solve(b);
    // Figures near the bottom of a double's range (subnormal) keep the
    // condition number small yet cannot be solved to a double's precision:
    // the advances must come out finite and give the targets back.
    const Eigen::VectorXd residual = a * x - b;
    const double scale =
        a.cwiseAbs().rowwise().sum().maxCoeff() * x.cwiseAbs().maxCoeff() + b.cwiseAbs().maxCoeff();
    if (!x.allFinite() || !(residual.cwiseAbs().maxCoeff() <= 1e-10 * scale)) {
        throw BoltInputError(source +
                             ": the influence figures are too small to solve for the "
                             "advances in double precision (largest figure " +
                             Text(a.cwiseAbs().maxCoeff()) + ")");
    }
    solution.Advances.assign(x.data(), x.data() + x.size());
    return solution;
}

BoltSchedule ComputeBoltSchedule(const ProblemData& adjusted, const BoltSettings& settings) {
    BoltSchedule schedule;
    const std::size_t segments = adjusted.DivisionCount;
    for (std::size_t i = 1; i <= segments; ++i) {
        schedule.MiddleMm.push_back(adjusted.Position[i] * 10.0);
        schedule.AdjustedOpeningMm.push_back(adjusted.LipOpening[i] * 10.0);
    }
    const std::vector<double> x =
        BoltPositions(settings.FirstMm, settings.PitchMm, adjusted.DieLength * 10.0);
    const std::size_t bolts = x.size();
    const std::vector<double> target =
        InterpolateLip(schedule.MiddleMm, schedule.AdjustedOpeningMm, x, settings.Interpolation);
    std::vector<double> current = settings.CurrentMm;
    if (current.empty()) current.assign(bolts, adjusted.InitialLipHeight * 10.0);
    if (current.size() != bolts) {
        throw BoltInputError("--current: " + std::to_string(current.size()) + " openings for " +
                             std::to_string(bolts) + " bolts");
    }
    std::vector<double> change(bolts);
    for (std::size_t j = 0; j < bolts; ++j) change[j] = target[j] - current[j];

    std::vector<double> advance = change;
    if (!settings.Influence.empty()) {
        const InfluenceSolution solved =
            SolveInfluence(settings.Influence, change, settings.InfluenceSource);
        advance = solved.Advances;
        schedule.Condition = solved.Condition;
        schedule.Influence = settings.Influence;
    } else {
        schedule.Influence = Identity(bolts);
    }

    schedule.GapPerTurnMm = settings.Transmission * settings.LeadMm;
    for (std::size_t j = 0; j < bolts; ++j) {
        BoltRow row;
        row.Bolt = static_cast<int>(j + 1);
        row.XMm = x[j];
        row.CurrentMm = current[j];
        row.TargetMm = target[j];
        row.ChangeUm = change[j] * 1000.0;
        row.AdvanceMm = advance[j];
        row.Turns = advance[j] / schedule.GapPerTurnMm;
        row.Degrees = row.Turns * 360.0;
        row.Direction = std::fabs(row.Turns) < settings.MinTurn ? TurnDirection::Leave
                        : row.Turns > 0.0                       ? TurnDirection::Out
                                                                : TurnDirection::In;
        // Extreme leads or openings must not put an infinity into the table.
        for (const double v : {row.CurrentMm, row.ChangeUm, row.Turns, row.Degrees}) {
            if (!std::isfinite(v)) {
                throw BoltInputError("bolt " + std::to_string(row.Bolt) +
                                     ": the turns are beyond any number (check --lead, "
                                     "--transmission and the current openings)");
            }
        }
        schedule.Rows.push_back(row);
    }
    return schedule;
}

Matrix SegmentChangePerAdvance(const std::vector<double>& boltXMm,
                               const std::vector<double>& middleMm) {
    const std::size_t bolts = boltXMm.size();
    Matrix blend(bolts, std::vector<double>(middleMm.size(), 0.0));
    for (std::size_t j = 0; j < bolts; ++j) {
        std::vector<double> unit(bolts, 0.0);
        unit[j] = 1.0;
        blend[j] = InterpolateLip(boltXMm, unit, middleMm, LipInterpolation::Linear);
    }
    return blend;
}

namespace {

// Newton steps a melt network takes at most, as the calculation allows them.
constexpr int MeltNewtonSteps = 100;

// The central differences of `deviations` (every segment's N q / sum q - 1
// at a lip opening profile in cm) along each bolt's turn.
template <class Deviations>
Matrix SensitivityOf(const ProblemData& adjusted, const BoltSchedule& schedule,
                     const Deviations& deviations) {
    const std::size_t segments = adjusted.DivisionCount;
    const std::size_t bolts = schedule.Rows.size();
    std::vector<double> x;
    for (const auto& row : schedule.Rows) x.push_back(row.XMm);
    const Matrix blend = SegmentChangePerAdvance(x, schedule.MiddleMm);

    std::vector<double> opening(segments);
    for (std::size_t k = 0; k < segments; ++k) opening[k] = adjusted.LipOpening[k + 1];

    Matrix sensitivity(bolts, std::vector<double>(segments, 0.0));
    for (std::size_t j = 0; j < bolts; ++j) {
        // Segment opening change per turn out of bolt j, cm: the gap it makes
        // at every bolt, blended along the die.
        std::vector<double> perTurn(segments, 0.0);
        double largest = 0.0;
        for (std::size_t k = 0; k < segments; ++k) {
            for (std::size_t i = 0; i < bolts; ++i)
                perTurn[k] += blend[i][k] * schedule.Influence[i][j];
            perTurn[k] *= schedule.GapPerTurnMm / 10.0;
            largest = std::max(largest, std::fabs(perTurn[k]));
        }
        if (largest == 0.0) continue;
        const double scale = SensitivityStepCm / largest;
        std::vector<double> opened = opening;
        std::vector<double> closed = opening;
        for (std::size_t k = 0; k < segments; ++k) {
            opened[k] += scale * perTurn[k];
            closed[k] -= scale * perTurn[k];
        }
        const std::vector<double> up = deviations(opened);
        const std::vector<double> down = deviations(closed);
        for (std::size_t k = 0; k < segments; ++k) {
            sensitivity[j][k] = 100.0 * (up[k] - down[k]) / (2.0 * scale);
            if (!std::isfinite(sensitivity[j][k])) {
                throw BoltInputError("--sensitivity: the change per turn of bolt " +
                                     std::to_string(j + 1) +
                                     " is beyond any number (check --lead)");
            }
        }
    }
    return sensitivity;
}

}  // namespace

Matrix OutflowSensitivityByDifferences(const ProblemData& adjusted, const BoltSchedule& schedule) {
    const std::size_t segments = adjusted.DivisionCount;
    return SensitivityOf(adjusted, schedule, [&](const std::vector<double>& lip) {
        ProblemData pd = adjusted;
        const NetworkSolution solution =
            SolveForwardNetwork(pd, {{}, {}, lip}, ConvergedTolerance, ConvergedMaxSweeps);
        if (!solution.Settled) {
            throw SensitivityNotSettled("the network at a changed lip did not settle within " +
                                        std::to_string(ConvergedMaxSweeps) + " sweeps");
        }
        return std::vector<double>(pd.FlowDeviation.begin() + 1,
                                   pd.FlowDeviation.begin() + 1 + static_cast<long>(segments));
    });
}

Matrix OutflowSensitivityByDifferences(const ProblemData& adjusted, const BoltSchedule& schedule,
                                       const Melt& melt) {
    return SensitivityOf(adjusted, schedule, [&](const std::vector<double>& lip) {
        const MeltNetwork network =
            SolveMeltNetwork(adjusted, melt, ConvergedTolerance, MeltNewtonSteps, lip);
        if (!network.Settled) {
            throw SensitivityNotSettled("the melt network at a changed lip did not settle within " +
                                        std::to_string(MeltNewtonSteps) + " Newton steps");
        }
        return network.Deviation;
    });
}

}  // namespace corvalith
