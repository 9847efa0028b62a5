#include "lip/PowerLawLadder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace corvalith {

namespace {

// Tridiagonal LU without pivoting: the node balances are diagonally
// dominant (each piece and segment adds as much to the diagonal as to its
// off-diagonal entries at most).
struct Tridiagonal {
    std::vector<double> Below, Diagonal, Above;  // row r: (r, r-1), (r, r), (r, r+1)

    void Factor() {
        for (std::size_t r = 1; r < Diagonal.size(); ++r) {
            Below[r] /= Diagonal[r - 1];
            Diagonal[r] -= Below[r] * Above[r - 1];
        }
    }
    void Solve(std::vector<double>& b) const {
        for (std::size_t r = 1; r < b.size(); ++r) b[r] -= Below[r] * b[r - 1];
        for (std::size_t r = b.size(); r-- > 0;) {
            if (r + 1 < b.size()) b[r] -= Above[r] * b[r + 1];
            b[r] /= Diagonal[r];
        }
    }
};

}  // namespace

LadderSolution SolvePowerLawLadder(const ProblemData& pd, const std::vector<double>& lipCm,
                                   double tolerance, int maxIterations,
                                   const std::vector<std::vector<double>>& directions) {
    const std::size_t n = pd.DivisionCount;
    if (lipCm.size() != n)
        throw std::invalid_argument("the lip opening profile does not hold one value per segment");
    const double index = pd.FlowIndex;
    const double inverse = 1.0 / index;
    const double total = pd.TotalFlowRate;
    constexpr double Pi = 3.1415926;

    // A slit of gap H = 2b, length L and width W at the flow q drops
    // L (q (2n + 1) / (2n W))^n / b^(2n + 1); a tube of radius R and length
    // L passes (pi n / (3n + 1)) R^3 (R dp / (2 L))^(1/n).
    const auto slit = [&](double gap, double length) {
        return length * std::pow((2.0 * index + 1.0) / (2.0 * index * pd.SegmentWidth), index) /
               std::pow(gap / 2.0, 2.0 * index + 1.0);
    };
    std::vector<double> series(n), lipPart(n), tube(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = i + 1;
        lipPart[i] = slit(lipCm[i], pd.LipLength);
        series[i] = slit(pd.Slit1Height, pd.Slit1Length[k]) +
                    slit(pd.Slit2Height, pd.Slit2Length[k]) + lipPart[i];
        const double r = pd.ManifoldRadius[k];
        tube[i] = Pi * index / (3.0 * index + 1.0) * r * r * r *
                  std::pow(r / (2.0 * pd.ManifoldPieceLength[k]), inverse);
    }

    // Uniform outflow to begin with, the pressures laid down from the inlet.
    std::vector<double> p(n + 1);
    p[0] = series[0] * std::pow(total / static_cast<double>(n), index);
    {
        std::vector<double> drop(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double carried =
                total - (static_cast<double>(i) + 0.5) * total / static_cast<double>(n);
            drop[i] = std::pow(carried / tube[i], index);
        }
        p[0] += 0.5 * drop[0];
        for (std::size_t i = 0; i < n; ++i) p[i + 1] = p[i] - drop[i];
    }

    std::vector<double> q(n), piece(n), pieceSlope(n), flowSlope(n);
    // The balances at the nodes in units of the total flow; false when a
    // segment's mean pressure is not positive.
    const auto evaluate = [&](const std::vector<double>& at, std::vector<double>& residual) {
        for (std::size_t i = 0; i < n; ++i) {
            const double mean = 0.5 * (at[i] + at[i + 1]);
            if (!(mean > 0.0)) return false;
            q[i] = std::pow(mean / series[i], inverse);
            // d (q_i / 2) / d p_i = d (q_i / 2) / d p_i+1.
            flowSlope[i] = 0.25 * q[i] * inverse / mean;
            const double dp = at[i] - at[i + 1];
            const double magnitude = std::fabs(dp);
            piece[i] = std::copysign(tube[i] * std::pow(magnitude, inverse), dp);
            pieceSlope[i] =
                magnitude > 0.0 ? tube[i] * inverse * std::pow(magnitude, inverse - 1.0) : 0.0;
        }
        residual.assign(n + 1, 0.0);
        residual[0] = (piece[0] + 0.5 * q[0] - total) / total;
        for (std::size_t i = 1; i < n; ++i)
            residual[i] = (piece[i - 1] - piece[i] - 0.5 * q[i - 1] - 0.5 * q[i]) / total;
        residual[n] = (piece[n - 1] - 0.5 * q[n - 1]) / total;
        return true;
    };
    const auto jacobian = [&]() {
        Tridiagonal j;
        j.Below.assign(n + 1, 0.0);
        j.Diagonal.assign(n + 1, 0.0);
        j.Above.assign(n + 1, 0.0);
        j.Diagonal[0] = (pieceSlope[0] + flowSlope[0]) / total;
        j.Above[0] = (-pieceSlope[0] + flowSlope[0]) / total;
        for (std::size_t i = 1; i < n; ++i) {
            j.Below[i] = (pieceSlope[i - 1] - flowSlope[i - 1]) / total;
            j.Diagonal[i] =
                (-pieceSlope[i - 1] - pieceSlope[i] - flowSlope[i - 1] - flowSlope[i]) / total;
            j.Above[i] = (pieceSlope[i] - flowSlope[i]) / total;
        }
        j.Below[n] = (pieceSlope[n - 1] - flowSlope[n - 1]) / total;
        j.Diagonal[n] = (-pieceSlope[n - 1] - flowSlope[n - 1]) / total;
        return j;
    };
    const auto norm = [](const std::vector<double>& r) {
        double largest = 0.0;
        for (const double v : r) largest = std::max(largest, std::fabs(v));
        return largest;
    };

    LadderSolution result;
    std::vector<double> residual;
    if (!evaluate(p, residual)) return result;
    double size = norm(residual);
    std::vector<double> trial(n + 1), trialResidual;
    while (result.Iterations < maxIterations) {
        ++result.Iterations;
        Tridiagonal j = jacobian();
        j.Factor();
        std::vector<double> step = residual;
        j.Solve(step);
        double fraction = 1.0;
        bool taken = false;
        for (int halving = 0; halving < 60; ++halving, fraction *= 0.5) {
            for (std::size_t k = 0; k <= n; ++k) trial[k] = p[k] - fraction * step[k];
            if (!evaluate(trial, trialResidual)) continue;
            const double trialSize = norm(trialResidual);
            // Near round-off the residual no longer falls reliably: take the step.
            if (trialSize < size || trialSize <= 1e-14 || fraction < 1e-6) {
                size = trialSize;
                taken = true;
                break;
            }
        }
        if (!taken) break;
        double largest = 0.0;
        for (std::size_t k = 0; k <= n; ++k)
            largest = std::max(largest, std::fabs(trial[k] - p[k]) / std::fabs(trial[k]));
        p = trial;
        residual = trialResidual;
        if (largest <= tolerance) {
            result.Settled = true;
            break;
        }
    }
    evaluate(p, residual);
    double sum = 0.0;
    for (const double flow : q) sum += flow;
    result.Deviation.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        result.Deviation[i] = static_cast<double>(n) * q[i] / sum - 1.0;
    if (!result.Settled || directions.empty()) return result;

    // d q_i / d h_i at fixed pressures: the lip's part of A_i goes as
    // h^-(2n + 1).
    std::vector<double> perOpening(n);
    for (std::size_t i = 0; i < n; ++i)
        perOpening[i] = q[i] * inverse / series[i] * (2.0 * index + 1.0) * lipPart[i] / lipCm[i];
    Tridiagonal j = jacobian();
    j.Factor();
    std::vector<double> b(n + 1);
    for (const auto& direction : directions) {
        if (direction.size() != n)
            throw std::invalid_argument("a lip direction does not hold one value per segment");
        std::fill(b.begin(), b.end(), 0.0);
        // Minus the balances' change at fixed pressures.
        b[0] = -0.5 * perOpening[0] * direction[0] / total;
        for (std::size_t i = 0; i < n; ++i) {
            const double half = 0.5 * perOpening[i] * direction[i] / total;
            if (i > 0) b[i] += half;
            b[i + 1] += half;
        }
        j.Solve(b);
        std::vector<double> dq(n);
        double change = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            dq[i] = 2.0 * flowSlope[i] * (b[i] + b[i + 1]) + perOpening[i] * direction[i];
            change += dq[i];
        }
        std::vector<double> slope(n);
        for (std::size_t i = 0; i < n; ++i)
            slope[i] = static_cast<double>(n) * (dq[i] / sum - q[i] * change / (sum * sum));
        result.DeviationSlope.push_back(std::move(slope));
    }
    return result;
}

}  // namespace corvalith
