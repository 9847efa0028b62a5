#pragma once

#include <array>
#include <cmath>

#include "fluid/Melt.h"

namespace corvalith {

// Flow of a generalized Newtonian melt through the die's two element
// shapes, from the Rabinowitsch-Mooney integrals over the wall stress tau_w:
//   slit, per unit width:  q = H^2 / (2 tau_w^2) * Int_0^tau_w tau   rate(tau) dtau,
//                          dp/dx = 2 tau_w / H;
//   tube:                  Q = pi R^3 / tau_w^3 * Int_0^tau_w tau^2 rate(tau) dtau,
//                          dp/dx = 2 tau_w / R.
// Any consistent units; the melts' parameters are SI, so Pa, 1/s and m.

// Int_0^tau_w tau rate dtau (Slit) and Int_0^tau_w tau^2 rate dtau (Tube).
struct StressMoments {
    double Slit = 0.0;
    double Tube = 0.0;
    double WallRate = 0.0;  // rate(tau_w)
};

// A point of a flow curve at the parameter v in (-inf, 0], v = 0 at the
// wall: its stress, rate and d stress / dv.
struct CurvePoint {
    double Stress = 0.0;
    double Rate = 0.0;
    double StressPerParameter = 0.0;
};

namespace detail {

// Panels of v in [-40, 0], finer towards the wall where the integrands
// (which fall at least like e^v towards -inf) carry their weight; below -40
// they hold less than e^-40 of the integral.
inline constexpr std::array<double, 11> MomentPanels = {-40.0, -30.0, -22.0, -16.0, -11.5, -8.0,
                                                        -5.5,  -3.5,  -2.0,  -1.0,  0.0};
inline constexpr int GaussPoints = 16;

struct GaussRule {
    std::array<double, GaussPoints> Node{};  // on [-1, 1]
    std::array<double, GaussPoints> Weight{};
};
const GaussRule& Gauss();

}  // namespace detail

// The moments of any flow curve parametrised so that v = 0 is the wall and
// the stress falls to 0 as v -> -inf, e^v or faster: composite 16-point
// Gauss-Legendre over the panels above. `point(v)` gives the CurvePoint.
template <class PointAt>
StressMoments MomentsOfCurve(const PointAt& point) {
    const detail::GaussRule& rule = detail::Gauss();
    StressMoments moments;
    for (std::size_t p = 0; p + 1 < detail::MomentPanels.size(); ++p) {
        const double half = 0.5 * (detail::MomentPanels[p + 1] - detail::MomentPanels[p]);
        const double middle = 0.5 * (detail::MomentPanels[p + 1] + detail::MomentPanels[p]);
        double slit = 0.0;
        double tube = 0.0;
        for (int k = 0; k < detail::GaussPoints; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const CurvePoint c = point(middle + half * rule.Node[i]);
            const double weighted = rule.Weight[i] * c.Rate * c.Stress * c.StressPerParameter;
            slit += weighted;
            tube += weighted * c.Stress;
        }
        moments.Slit += half * slit;
        moments.Tube += half * tube;
    }
    moments.WallRate = point(0.0).Rate;
    return moments;
}

// The moments of the melt at wall stress `wallStress` (> 0), integrated in
// v = ln(rate / rate_w) so that only the wall rate needs the inverse of the
// flow curve.
StressMoments MomentsAtWall(const Melt& melt, double wallStress);

// q = H^2 / (2 tau_w^2) * Slit moment.
double SlitFlowPerWidth(const Melt& melt, double gap, double wallStress);
// Q = pi R^3 / tau_w^3 * Tube moment.
double TubeFlow(const Melt& melt, double radius, double wallStress);

// The wall stress at which the slit passes `flowPerWidth` (> 0), and the
// tube `flow` (> 0): Newton in ln tau_w, whose log slope d ln q / d ln tau_w
// = tau_w^2 rate_w / moment - 2 (slit; tau_w^3 rate_w / moment - 3 for the
// tube) lies in [1, 1/n], kept inside the bracket that slope range gives.
double SlitWallStress(const Melt& melt, double gap, double flowPerWidth);
double TubeWallStress(const Melt& melt, double radius, double flow);

// The same from a guess of the stress (a neighbouring solution), with the
// moments at the stress found (within a few ulp of it).
struct WallSolution {
    double Stress = 0.0;
    StressMoments Moments;
};
WallSolution SlitWall(const Melt& melt, double gap, double flowPerWidth, double guess);
WallSolution TubeWall(const Melt& melt, double radius, double flow, double guess);

// A melt prepared for the moments at many wall stresses (a network's
// elements): the same nodes and weights as MomentsAtWall, with what each node
// needs of the melt alone computed once, so that a Cross melt's node costs a
// division instead of a pow. The moments agree with MomentsAtWall to round-off.
class PreparedMelt {
public:
    explicit PreparedMelt(const Melt& melt);
    const Melt& Law() const { return melt_; }

    StressMoments MomentsAt(double wallStress) const;
    // The same with the wall rate found from a guess of it (a neighbouring
    // solution) instead of from the Newtonian plateau.
    StressMoments MomentsAt(double wallStress, double guessRate) const;
    // The rate at which the melt carries `stress` (> 0), as ShearRateAt, by
    // Newton in ln rate from `guessRate` (> 0).
    double RateAt(double stress, double guessRate) const;
    // As SlitWall and TubeWall above.
    WallSolution SlitWall(double gap, double flowPerWidth, double guess) const;
    WallSolution TubeWall(double radius, double flow, double guess) const;
    // The same from a guess of the wall rate.
    WallSolution SlitWallNearRate(double gap, double flowPerWidth, double guessRate) const;
    WallSolution TubeWallNearRate(double radius, double flow, double guessRate) const;

private:
    // The moments at the wall rate, and the flow curve's point there.
    StressMoments MomentsAtRate(double wallRate, StressPoint& wall) const;

    // An even count: the Cross sums take two nodes a step.
    static constexpr std::size_t Nodes = (detail::MomentPanels.size() - 1) * detail::GaussPoints;
    static_assert(Nodes % 2 == 0);
    Melt melt_;
    std::array<double, Nodes> growth_{};    // e^v: the node's rate over the wall rate
    std::array<double, Nodes> weight_{};    // its weight in v
    std::array<double, Nodes> cubed_{};     // the weight times e^3v
    std::array<double, Nodes> thinning_{};  // Cross: e^((1 - n) v)
    // Power law: the weight times e^((2n + 1) v) and e^((3n + 1) v), the
    // slit's and tube's integrands over their wall values.
    std::array<double, Nodes> powerSlit_{};
    std::array<double, Nodes> powerTube_{};
};

}  // namespace corvalith
