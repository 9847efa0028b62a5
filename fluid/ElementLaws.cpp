#include "fluid/ElementLaws.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <variant>

namespace corvalith {

namespace detail {

// Nodes and weights of the Gauss-Legendre rule: Newton on P_n from the
// Chebyshev-like first guesses, to round-off.
const GaussRule& Gauss() {
    static const GaussRule rule = [] {
        GaussRule r;
        constexpr int n = GaussPoints;
        for (int i = 0; i < n; ++i) {
            double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
            double derivative = 1.0;
            for (int step = 0; step < 100; ++step) {
                double p0 = 1.0;
                double p1 = x;
                for (int k = 2; k <= n; ++k) {
                    const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                derivative = n * (x * p1 - p0) / (x * x - 1.0);
                const double dx = p1 / derivative;
                x -= dx;
                if (std::fabs(dx) < 1e-17) break;
            }
            const auto k = static_cast<std::size_t>(i);
            r.Node[k] = x;
            r.Weight[k] = 2.0 / ((1.0 - x * x) * derivative * derivative);
        }
        return r;
    }();
    return rule;
}

}  // namespace detail

namespace {

// The lowest local flow index d ln tau / d ln rate of the melt.
double LowestIndex(const Melt& melt) {
    return std::visit([](const auto& m) { return m.FlowIndex; }, melt);
}

// Solves ln(flow(tau_w)) = ln(target) where the log slope is
// moment-derived and lies in [1, 1/n].
template <class FlowAndSlope>
double InvertFlow(const Melt& melt, double firstGuess, double target, const FlowAndSlope& at) {
    const double n = LowestIndex(melt);
    const double goal = std::log(target);
    double y = std::log(firstGuess);
    double slope = 1.0;
    double r = std::log(at(y, slope)) - goal;
    // With the slope in [1, 1/n] the root lies between y - r and y - n r.
    double low = r > 0.0 ? y - r : y - n * r;
    double high = r > 0.0 ? y - n * r : y - r;
    for (int step = 0; step < 200; ++step) {
        // A flow within a few ulp of the target: the stress is as close.
        if (std::fabs(r) <= 4.0 * std::numeric_limits<double>::epsilon()) break;
        double next = y - r / slope;
        if (!(next >= low && next <= high)) next = 0.5 * (low + high);
        const double moved = std::fabs(next - y);
        y = next;
        r = std::log(at(y, slope)) - goal;
        if (moved <= 2.0 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(y)))
            break;
        if (r > 0.0) {
            high = y;
        } else {
            low = y;
        }
    }
    return std::exp(y);
}

}  // namespace

StressMoments MomentsAtWall(const Melt& melt, double wallStress) {
    const double wallRate = ShearRateAt(melt, wallStress);
    StressMoments moments = MomentsOfCurve([&](double v) {
        const double rate = wallRate * std::exp(v);
        const StressPoint p = StressAt(melt, rate);
        return CurvePoint{p.Stress, rate, p.Slope * rate};
    });
    moments.WallRate = wallRate;
    return moments;
}

double SlitFlowPerWidth(const Melt& melt, double gap, double wallStress) {
    return gap * gap / (2.0 * wallStress * wallStress) * MomentsAtWall(melt, wallStress).Slit;
}

double TubeFlow(const Melt& melt, double radius, double wallStress) {
    return std::numbers::pi * radius * radius * radius / (wallStress * wallStress * wallStress) *
           MomentsAtWall(melt, wallStress).Tube;
}

WallSolution SlitWall(const Melt& melt, double gap, double flowPerWidth, double guess) {
    WallSolution solution;
    solution.Stress = InvertFlow(melt, guess, flowPerWidth, [&](double y, double& slope) {
        const double stress = std::exp(y);
        solution.Moments = MomentsAtWall(melt, stress);
        const StressMoments& m = solution.Moments;
        slope = stress * stress * m.WallRate / m.Slit - 2.0;
        return gap * gap / (2.0 * stress * stress) * m.Slit;
    });
    return solution;
}

WallSolution TubeWall(const Melt& melt, double radius, double flow, double guess) {
    WallSolution solution;
    solution.Stress = InvertFlow(melt, guess, flow, [&](double y, double& slope) {
        const double stress = std::exp(y);
        solution.Moments = MomentsAtWall(melt, stress);
        const StressMoments& m = solution.Moments;
        slope = stress * stress * stress * m.WallRate / m.Tube - 3.0;
        return std::numbers::pi * radius * radius * radius / (stress * stress * stress) * m.Tube;
    });
    return solution;
}

double SlitWallStress(const Melt& melt, double gap, double flowPerWidth) {
    // The Newtonian slit's wall rate 6 q / H^2 gives the first guess.
    return SlitWall(melt, gap, flowPerWidth,
                    StressAt(melt, 6.0 * flowPerWidth / (gap * gap)).Stress)
        .Stress;
}

double TubeWallStress(const Melt& melt, double radius, double flow) {
    return TubeWall(
               melt, radius, flow,
               StressAt(melt, 4.0 * flow / (std::numbers::pi * radius * radius * radius)).Stress)
        .Stress;
}

}  // namespace corvalith
