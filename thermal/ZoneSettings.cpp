#include "thermal/ZoneSettings.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "solver/Accuracy.h"

namespace corvalith {

namespace {

constexpr int NewtonSteps = 100;
constexpr double Step = 0.5;  // K, each side of a set point
constexpr int MaxIterations = 20;

std::vector<double> SetPoints(const DieWalls& walls) {
    std::vector<double> x = walls.Manifold.SetPoint;
    x.insert(x.end(), walls.Lip.SetPoint.begin(), walls.Lip.SetPoint.end());
    return x;
}

DieWalls WithSetPoints(DieWalls walls, const std::vector<double>& x) {
    const std::size_t m = walls.Manifold.SetPoint.size();
    for (std::size_t z = 0; z < x.size(); ++z)
        (z < m ? walls.Manifold.SetPoint[z] : walls.Lip.SetPoint[z - m]) = x[z];
    return walls;
}

double Uniformity(const std::vector<double>& d) {
    double sum = 0.0;
    for (const double v : d) sum += v * v;
    return 1.0 - std::sqrt(sum / static_cast<double>(d.size()));
}

}  // namespace

DieWalls EvenZones(double dieLengthMm, int count, double temperature) {
    DieWalls walls;
    for (int z = 0; z <= count; ++z)
        walls.Manifold.Edges.push_back(dieLengthMm * static_cast<double>(z) /
                                       static_cast<double>(count));
    walls.Manifold.SetPoint.assign(static_cast<std::size_t>(count), temperature);
    walls.Lip = walls.Manifold;
    return walls;
}

ZoneSettings FindZoneSettings(const ProblemData& pd, const ThermalMelt& melt,
                              const ThermalInput& start, double range) {
    ZoneSettings result;
    result.Walls = start.Walls;
    const double low = start.InletTemperature - range;
    const double high = start.InletTemperature + range;
    const auto deviations = [&](const std::vector<double>& x, std::vector<double>& d) {
        ThermalInput input = start;
        input.Walls = WithSetPoints(start.Walls, x);
        const ThermalNetwork t = SolveThermalNetwork(pd, melt, input, ConvergedTolerance, NewtonSteps);
        if (!t.Settled) return false;
        d = t.Network.Deviation;
        return true;
    };
    std::vector<double> x = SetPoints(start.Walls);
    const std::size_t zones = x.size();
    const std::size_t n = pd.DivisionCount;
    std::vector<double> d;
    if (!deviations(x, d)) {
        result.Problem = "the die does not settle at the given wall temperatures";
        return result;
    }
    result.DeviationBefore = d;
    result.UniformityBefore = Uniformity(d);
    for (double& v : x) v = std::clamp(v, low, high);
    if (!deviations(x, d)) {
        result.Problem = "the die does not settle at the set points within the range";
        return result;
    }
    for (; result.Iterations < MaxIterations; ++result.Iterations) {
        Eigen::MatrixXd jacobian(n, zones);
        for (std::size_t z = 0; z < zones; ++z) {
            std::vector<double> up = x, down = x, du, dd;
            up[z] += Step;
            down[z] -= Step;
            if (!deviations(up, du) || !deviations(down, dd)) {
                result.Problem = "the die does not settle near the set points";
                return result;
            }
            for (std::size_t i = 0; i < n; ++i)
                jacobian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(z)) =
                    (du[i] - dd[i]) / (2.0 * Step);
        }
        Eigen::VectorXd residual(n);
        for (std::size_t i = 0; i < n; ++i) residual(static_cast<Eigen::Index>(i)) = d[i];
        // The linearised problem, min |J step + d|^2 with every set point in
        // its range, by accelerated projected gradient (a few zones: cheap
        // and exact enough); a little Tikhonov weight keeps the step off the
        // directions that barely move the split (all zones together).
        const Eigen::MatrixXd normal = jacobian.transpose() * jacobian;
        const double weight = 1e-9 * std::fmax(normal.trace(), 1e-300);
        const Eigen::MatrixXd h =
            normal + weight * Eigen::MatrixXd::Identity(normal.rows(), normal.cols());
        const Eigen::VectorXd g = jacobian.transpose() * residual;
        const double lipschitz = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(h).eigenvalues().maxCoeff();
        const auto project = [&](Eigen::VectorXd step) {
            for (std::size_t z = 0; z < zones; ++z) {
                const auto k = static_cast<Eigen::Index>(z);
                step(k) = std::clamp(step(k), low - x[z], high - x[z]);
            }
            return step;
        };
        Eigen::VectorXd step = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(zones));
        Eigen::VectorXd ahead = step;
        double momentum = 1.0;
        for (int k = 0; k < 20000; ++k) {
            const Eigen::VectorXd nextStep = project(ahead - (h * ahead + g) / lipschitz);
            const double nextMomentum = 0.5 * (1.0 + std::sqrt(1.0 + 4.0 * momentum * momentum));
            ahead = nextStep + ((momentum - 1.0) / nextMomentum) * (nextStep - step);
            const double change = (nextStep - step).cwiseAbs().maxCoeff();
            step = nextStep;
            momentum = nextMomentum;
            if (change < 1e-10) break;
        }
        std::vector<double> next = x;
        for (std::size_t z = 0; z < zones; ++z) next[z] = x[z] + step(static_cast<Eigen::Index>(z));
        // Halve a step that does not lower the deviations.
        double moved = 0.0;
        std::vector<double> trial;
        bool better = false;
        for (int halving = 0; halving < 6; ++halving) {
            std::vector<double> dt;
            if (deviations(next, dt) && Uniformity(dt) > Uniformity(d)) {
                for (std::size_t z = 0; z < zones; ++z) moved = std::fmax(moved, std::fabs(next[z] - x[z]));
                x = next;
                d = dt;
                better = true;
                break;
            }
            for (std::size_t z = 0; z < zones; ++z) next[z] = 0.5 * (next[z] + x[z]);
        }
        if (!better || moved < 1e-3) break;
    }
    result.Found = true;
    result.Walls = WithSetPoints(start.Walls, x);
    result.DeviationAfter = d;
    result.UniformityAfter = Uniformity(d);
    result.AtBound.resize(zones);
    for (std::size_t z = 0; z < zones; ++z)
        result.AtBound[z] = x[z] <= low + 1e-9 || x[z] >= high - 1e-9;
    return result;
}

}  // namespace corvalith
