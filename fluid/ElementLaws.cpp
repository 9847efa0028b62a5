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

// Solves ln(flow(e^y)) = ln(target) where the log slope is moment-derived
// and lies in [least, most].
template <class FlowAndSlope>
double InvertFlow(double least, double most, double firstGuess, double target,
                  const FlowAndSlope& at) {
    const double goal = std::log(target);
    const double settled =
        4.0 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(goal));
    double y = std::log(firstGuess);
    double slope = 1.0;
    double r = std::log(at(y, slope)) - goal;
    // With the slope in [least, most] the root lies between y - r / least
    // and y - r / most.
    double low = r > 0.0 ? y - r / least : y - r / most;
    double high = r > 0.0 ? y - r / most : y - r / least;
    for (int step = 0; step < 200; ++step) {
        // A flow whose log is within a few ulp of the target's: the stress is
        // as close.
        if (std::fabs(r) <= settled) break;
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

PreparedMelt::PreparedMelt(const Melt& melt) : melt_(melt) {
    const detail::GaussRule& rule = detail::Gauss();
    const auto* cross = std::get_if<CrossMelt>(&melt_);
    const auto* power = std::get_if<PowerLawFluid>(&melt_);
    std::size_t node = 0;
    for (std::size_t p = 0; p + 1 < detail::MomentPanels.size(); ++p) {
        const double half = 0.5 * (detail::MomentPanels[p + 1] - detail::MomentPanels[p]);
        const double middle = 0.5 * (detail::MomentPanels[p + 1] + detail::MomentPanels[p]);
        for (std::size_t k = 0; k < static_cast<std::size_t>(detail::GaussPoints); ++k, ++node) {
            const double v = middle + half * rule.Node[k];
            growth_[node] = std::exp(v);
            weight_[node] = half * rule.Weight[k];
            cubed_[node] = weight_[node] * growth_[node] * growth_[node] * growth_[node];
            if (cross) thinning_[node] = std::exp((1.0 - cross->FlowIndex) * v);
            if (power) {
                powerSlit_[node] = weight_[node] * std::exp((2.0 * power->FlowIndex + 1.0) * v);
                powerTube_[node] = weight_[node] * std::exp((3.0 * power->FlowIndex + 1.0) * v);
            }
        }
    }
}

StressMoments PreparedMelt::MomentsAt(double wallStress) const {
    StressPoint wall;
    return MomentsAtRate(ShearRateAt(melt_, wallStress), wall);
}

StressMoments PreparedMelt::MomentsAt(double wallStress, double guessRate) const {
    StressPoint wall;
    return MomentsAtRate(RateAt(wallStress, guessRate), wall);
}

// d ln tau / d ln rate lies in [n, 1] for every model here, so with the
// residual r = ln tau(e^y) - ln stress the root lies between y - r and y - r / n.
double PreparedMelt::RateAt(double stress, double guessRate) const {
    const double n = LowestIndex(melt_);
    const double goal = std::log(stress);
    const double settled =
        4.0 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(goal));
    const auto residual = [&](double y, double& slope) {
        const double rate = std::exp(y);
        const StressPoint p = StressAt(melt_, rate);
        slope = p.Slope * rate / p.Stress;
        return std::log(p.Stress) - goal;
    };
    double y = std::log(guessRate);
    double slope = 1.0;
    double r = residual(y, slope);
    double low = r > 0.0 ? y - r / n : y - r;
    double high = r > 0.0 ? y - r : y - r / n;
    for (int step = 0; step < 200 && std::fabs(r) > settled; ++step) {
        double next = y - r / slope;
        if (!(next >= low && next <= high)) next = 0.5 * (low + high);
        const double moved = std::fabs(next - y);
        y = next;
        r = residual(y, slope);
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

StressMoments PreparedMelt::MomentsAtRate(double wallRate, StressPoint& wall) const {
    StressMoments moments;
    moments.WallRate = wallRate;
    // Two partial sums each, so that consecutive nodes do not wait on one
    // another's additions.
    double slit[2] = {0.0, 0.0};
    double tube[2] = {0.0, 0.0};
    if (const auto* cross = std::get_if<CrossMelt>(&melt_)) {
        // eta0 rate / tau* = (eta0 rate_w / tau*) e^v, so its power 1 - n
        // splits into the wall's power times the node's.
        const double eta0 = cross->ZeroShearViscosity;
        const double n = cross->FlowIndex;
        const double atWall = std::pow(eta0 * wallRate / cross->CriticalStress, 1.0 - n);
        const double atWallInverse = 1.0 / (1.0 + atWall);
        wall = {eta0 * wallRate * atWallInverse,
                eta0 * (1.0 + n * atWall) * atWallInverse * atWallInverse};
        // With z the node's power and s = 1 / (1 + z): rate = rate_w e^v,
        // stress = eta0 rate s, d stress / d rate = eta0 (1 + n z) s^2, so the
        // slit integrand w rate^2 stress (d stress / d rate) is
        // eta0^2 rate_w^3 * w e^3v (1 + n z) s^3; the constant factors wait
        // until the sums are done.
        for (std::size_t k = 0; k < Nodes; k += 2) {
            const double power0 = atWall * thinning_[k];
            const double power1 = atWall * thinning_[k + 1];
            const double inverse0 = 1.0 / (1.0 + power0);
            const double inverse1 = 1.0 / (1.0 + power1);
            const double weighted0 =
                cubed_[k] * (1.0 + n * power0) * (inverse0 * inverse0 * inverse0);
            const double weighted1 =
                cubed_[k + 1] * (1.0 + n * power1) * (inverse1 * inverse1 * inverse1);
            slit[0] += weighted0;
            slit[1] += weighted1;
            tube[0] += weighted0 * (growth_[k] * inverse0);
            tube[1] += weighted1 * (growth_[k + 1] * inverse1);
        }
        const double scale = eta0 * eta0 * wallRate * wallRate * wallRate;
        moments.Slit = (slit[0] + slit[1]) * scale;
        moments.Tube = (tube[0] + tube[1]) * (scale * eta0 * wallRate);
        return moments;
    } else if (const auto* power = std::get_if<PowerLawFluid>(&melt_)) {
        // tau = tau_w e^(n v) and d tau / d rate = n tau / rate at a node, so
        // the slit integrand w rate^2 tau (d tau / d rate) is
        // n tau_w^2 rate_w * w e^((2n + 1) v), the tube's tau_w e^(n v) times that.
        wall = StressAt(melt_, wallRate);
        for (std::size_t k = 0; k < Nodes; k += 2) {
            slit[0] += powerSlit_[k];
            slit[1] += powerSlit_[k + 1];
            tube[0] += powerTube_[k];
            tube[1] += powerTube_[k + 1];
        }
        const double scale = power->FlowIndex * wall.Stress * wall.Stress * wallRate;
        moments.Slit = (slit[0] + slit[1]) * scale;
        moments.Tube = (tube[0] + tube[1]) * (scale * wall.Stress);
        return moments;
    } else {
        wall = StressAt(melt_, wallRate);
        for (std::size_t k = 0; k < Nodes; ++k) {
            const double rate = wallRate * growth_[k];
            const StressPoint p = StressAt(melt_, rate);
            const double weighted = weight_[k] * rate * p.Stress * p.Slope * rate;
            slit[k % 2] += weighted;
            tube[k % 2] += weighted * p.Stress;
        }
    }
    moments.Slit = slit[0] + slit[1];
    moments.Tube = tube[0] + tube[1];
    return moments;
}

// Newton in the wall rate rather than the stress, so that no step needs the
// inverse of the flow curve: d ln q / d ln rate_w is the slope in the stress,
// in [1, 1/n], times d ln tau_w / d ln rate_w, in [n, 1].
WallSolution PreparedMelt::SlitWallNearRate(double gap, double flowPerWidth,
                                            double guessRate) const {
    const double n = LowestIndex(melt_);
    WallSolution solution;
    InvertFlow(n, 1.0 / n, guessRate, flowPerWidth, [&](double y, double& slope) {
        const double rate = std::exp(y);
        StressPoint wall;
        solution.Moments = MomentsAtRate(rate, wall);
        const double stress = wall.Stress;
        solution.Stress = stress;
        const StressMoments& m = solution.Moments;
        const double perStress = stress * stress * rate / m.Slit - 2.0;
        slope = perStress * wall.Slope * rate / stress;
        return gap * gap / (2.0 * stress * stress) * m.Slit;
    });
    return solution;
}

WallSolution PreparedMelt::TubeWallNearRate(double radius, double flow, double guessRate) const {
    const double n = LowestIndex(melt_);
    WallSolution solution;
    InvertFlow(n, 1.0 / n, guessRate, flow, [&](double y, double& slope) {
        const double rate = std::exp(y);
        StressPoint wall;
        solution.Moments = MomentsAtRate(rate, wall);
        const double stress = wall.Stress;
        solution.Stress = stress;
        const StressMoments& m = solution.Moments;
        const double perStress = stress * stress * stress * rate / m.Tube - 3.0;
        slope = perStress * wall.Slope * rate / stress;
        return std::numbers::pi * radius * radius * radius / (stress * stress * stress) * m.Tube;
    });
    return solution;
}

WallSolution PreparedMelt::SlitWall(double gap, double flowPerWidth, double guess) const {
    return SlitWallNearRate(gap, flowPerWidth, ShearRateAt(melt_, guess));
}

WallSolution PreparedMelt::TubeWall(double radius, double flow, double guess) const {
    return TubeWallNearRate(radius, flow, ShearRateAt(melt_, guess));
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
    solution.Stress =
        InvertFlow(1.0, 1.0 / LowestIndex(melt), guess, flowPerWidth, [&](double y, double& slope) {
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
    solution.Stress =
        InvertFlow(1.0, 1.0 / LowestIndex(melt), guess, flow, [&](double y, double& slope) {
            const double stress = std::exp(y);
            solution.Moments = MomentsAtWall(melt, stress);
            const StressMoments& m = solution.Moments;
            slope = stress * stress * stress * m.WallRate / m.Tube - 3.0;
            return std::numbers::pi * radius * radius * radius / (stress * stress * stress) *
                   m.Tube;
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
