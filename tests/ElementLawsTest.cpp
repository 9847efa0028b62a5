// Slit and tube flows of generalized Newtonian melts against closed forms:
// the power law, the Newtonian melt and the Ellis fluid.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fluid/ElementLaws.h"

namespace corvalith {
namespace {

constexpr double Pi = std::numbers::pi;
// Bound on a relative error: the checks divide the computed value by the expected one and compare
// the ratio with 1, so one figure serves flows that lie many decades apart. Recovered wall
// stresses and most wall rates are held to a tighter 1e-13 instead.
constexpr double Tolerance = 1e-12;

TEST(ElementLawsTest, PowerLawSlitAndTubeFlowsAreTheClosedForms) {
    // rate_w = (tau_w / K)^(1/n): q = n H^2 rate_w / (2 (2n + 1)), Q = n pi R^3 rate_w / (3n + 1).
    const double gap = 1.3e-3;
    const double radius = 0.021;
    for (const double n : {0.08, 0.2, 0.407, 0.75, 1.0, 1.5}) {
        const PowerLawFluid fluid{1372.9, 56.8, n};
        // K follows from the viscosity 1372.9 at the reference rate 56.8, since K * 56.8^n must
        // equal the stress 1372.9 * 56.8 there. For n = 0.2, K is about 3.48e4; for n = 1 it is
        // 1372.9 itself.
        const double consistency = 1372.9 * std::pow(56.8, 1.0 - n);
        for (const double stress : {30.0, 4.5e4, 2e6}) {
            // Inverts tau = K rate^n. At n = 0.08 the exponent is 12.5, so the stresses from 30 to
            // 2e6 spread the rates over some 60 decades, which an absolute bound could not cover.
            const double rate = std::pow(stress / consistency, 1.0 / n);
            // At n = 1 the divisor becomes H^2 rate / 6, the Newtonian slit flow, so this test and
            // the next one meet there.
            EXPECT_NEAR(SlitFlowPerWidth(fluid, gap, stress) /
                            (n * gap * gap * rate / (2.0 * (2.0 * n + 1.0))),
                        1.0, Tolerance)
                << "n " << n << ", tau_w " << stress;
            EXPECT_NEAR(TubeFlow(fluid, radius, stress) /
                            (n * Pi * radius * radius * radius * rate / (3.0 * n + 1.0)),
                        1.0, Tolerance)
                << "n " << n << ", tau_w " << stress;
        }
    }
}

TEST(ElementLawsTest, NewtonianLimitsAreThePlaneAndHagenPoiseuilleFlows) {
    // q = H^2 tau_w / (6 eta), Q = pi R^3 tau_w / (4 eta).
    struct Case {
        const char* name;
        Melt melt;
        // The constant viscosity each case must behave as. With n = 1 the Cross power term is 1 at
        // every rate, which halves eta0. In the other two cases the shear-dependent term is too
        // small to change 1 in double precision, even at the highest stress.
        double viscosity;
    } const cases[] = {
        {"cross with n = 1 (eta0 / 2)", CrossMelt{5000.0, 3e4, 1.0}, 2500.0},
        {"cross with tau* far above", CrossMelt{5000.0, 1e300, 0.3}, 5000.0},
        {"carreau-yasuda with lambda -> 0", CarreauYasudaMelt{800.0, 0.0, 1e-30, 2.0, 0.3}, 800.0},
    };
    for (const Case& c : cases) {
        for (const double stress : {10.0, 1e4, 1e6}) {
            EXPECT_NEAR(SlitFlowPerWidth(c.melt, 2e-3, stress) /
                            (2e-3 * 2e-3 * stress / (6.0 * c.viscosity)),
                        1.0, Tolerance)
                << c.name;
            EXPECT_NEAR(TubeFlow(c.melt, 0.02, stress) /
                            (Pi * 0.02 * 0.02 * 0.02 * stress / (4.0 * c.viscosity)),
                        1.0, Tolerance)
                << c.name;
        }
    }
}

// Tests the quadrature alone: the curve is supplied as a lambda, so no melt law or rate inversion
// can hide or cause an error.
TEST(ElementLawsTest, EllisFluidMomentsAreItsClosedForms) {
    // rate = tau / eta0 * (1 + (tau / tau_half)^(alpha - 1)) integrates to
    //   Int tau rate   = (tau_w^3 / 3 + tau_w^(alpha+2) / ((alpha+2) tau_half^(alpha-1))) / eta0,
    //   Int tau^2 rate = (tau_w^4 / 4 + tau_w^(alpha+3) / ((alpha+3) tau_half^(alpha-1))) / eta0.
    const double eta0 = 3000.0;
    const double half = 2e4;
    for (const double alpha : {1.2, 2.0, 3.5, 8.0}) {
        for (const double wall : {2e2, 2e4, 2e6}) {
            // v is the logarithm of stress over wall stress: 0 at the wall, and towards minus
            // infinity as the stress goes to zero.
            const StressMoments m = MomentsOfCurve([&](double v) {
                const double stress = wall * std::exp(v);
                const double rate = stress / eta0 * (1.0 + std::pow(stress / half, alpha - 1.0));
                // The third value is the derivative of stress with respect to v, which turns the
                // integral over stress into one over v. For wall * exp(v) that is the stress
                // itself; another parametrisation needs its own derivative here.
                return CurvePoint{stress, rate, stress};
            });
            // Ratio of the power term to the linear term at the wall. It is 1 at wall = 2e4 for
            // every alpha; at alpha = 8 it runs from 1e-14 to 1e14, so each term gets to dominate.
            const double shape = std::pow(wall / half, alpha - 1.0);
            // For wall = half and alpha = 2 the bracket is 1/3 + 1/4 = 7/12.
            const double slit = wall * wall * wall / eta0 * (1.0 / 3.0 + shape / (alpha + 2.0));
            const double tube =
                wall * wall * wall * wall / eta0 * (1.0 / 4.0 + shape / (alpha + 3.0));
            EXPECT_NEAR(m.Slit / slit, 1.0, Tolerance) << "alpha " << alpha << ", tau_w " << wall;
            EXPECT_NEAR(m.Tube / tube, 1.0, Tolerance) << "alpha " << alpha << ", tau_w " << wall;
        }
    }
}

// Shared by the next two tests. PreparedCases repeats these melts by hand, so one added here does
// not reach the prepared melt tests by itself.
const std::vector<Melt> Melts = {
    PowerLawFluid{},
    CrossMelt{5000.0, 3e4, 0.3},
    CrossMelt{2e5, 800.0, 0.12},
    CarreauYasudaMelt{8000.0, 0.0, 0.5, 2.0, 0.4},
    CarreauYasudaMelt{8000.0, 40.0, 0.05, 0.7, 0.25},
};

TEST(ElementLawsTest, MomentsDoNotDependOnHowTheCurveIsParametrised) {
    // By rate (MomentsAtWall) and by stress, each point from the inverse.
    for (const Melt& melt : Melts) {
        for (const double wall : {50.0, 3e4, 1e6}) {
            const StressMoments byRate = MomentsAtWall(melt, wall);
            // These melts have no closed form here, so two routes to the same integral check each
            // other; a wrong derivative in either one would part them.
            const StressMoments byStress = MomentsOfCurve([&](double v) {
                const double stress = wall * std::exp(v);
                return CurvePoint{stress, ShearRateAt(melt, stress), stress};
            });
            EXPECT_NEAR(byRate.Slit / byStress.Slit, 1.0, Tolerance) << MeltParameters(melt);
            EXPECT_NEAR(byRate.Tube / byStress.Tube, 1.0, Tolerance) << MeltParameters(melt);
        }
    }
}

// A round trip: it shows that the solves undo the flow functions, while the flows themselves are
// checked by the closed forms above.
TEST(ElementLawsTest, WallStressForAGivenFlowInvertsTheFlow) {
    for (const Melt& melt : Melts) {
        for (const double wall : {3.0, 3e4, 5e6}) {
            const double q = SlitFlowPerWidth(melt, 1.5e-3, wall);
            EXPECT_NEAR(SlitWallStress(melt, 1.5e-3, q) / wall, 1.0, 1e-13)
                << MeltParameters(melt) << ", tau_w " << wall;
            const double flow = TubeFlow(melt, 0.018, wall);
            EXPECT_NEAR(TubeWallStress(melt, 0.018, flow) / wall, 1.0, 1e-13)
                << MeltParameters(melt) << ", tau_w " << wall;
        }
    }
}

// The melts above and the limits the network is checked in.
const std::vector<Melt> PreparedCases = {
    PowerLawFluid{},
    PowerLawFluid{1372.9, 56.8, 0.08},
    CrossMelt{5000.0, 3e4, 0.35},
    CrossMelt{5000.0, 3e4, 0.3},
    CrossMelt{2e5, 800.0, 0.12},
    CrossMelt{5000.0, 3e4, 1.0},
    CrossMelt{5000.0, 1e-20, 0.4},
    CrossMelt{5000.0, 1e300, 0.3},
    CarreauYasudaMelt{8000.0, 0.0, 0.5, 2.0, 0.4},
    CarreauYasudaMelt{8000.0, 40.0, 0.05, 0.7, 0.25},
    CarreauYasudaMelt{800.0, 0.0, 1e-30, 2.0, 0.3},
};

TEST(ElementLawsTest, PreparedMeltHasTheDirectQuadraturesMoments) {
    // Wall stresses from 1 Pa to 1e7 Pa, eight a decade: beyond what a die's
    // elements see on both sides.
    for (const Melt& melt : PreparedCases) {
        // One prepared object answers for the whole range of stresses, so it has to hold at both
        // ends and not just near one operating point.
        const PreparedMelt prepared(melt);
        for (int k = 0; k <= 56; ++k) {
            // For example, k = 36 gives 10^4.5, about 3.16e4 Pa.
            const double wall = std::pow(10.0, k / 8.0);
            const StressMoments direct = MomentsAtWall(melt, wall);
            const StressMoments fast = prepared.MomentsAt(wall);
            EXPECT_NEAR(fast.Slit / direct.Slit, 1.0, Tolerance)
                << MeltParameters(melt) << ", tau_w " << wall;
            EXPECT_NEAR(fast.Tube / direct.Tube, 1.0, Tolerance)
                << MeltParameters(melt) << ", tau_w " << wall;
            // Exact equality on purpose: without a guess, both routes must arrive at the same wall
            // rate to the last bit. A change to only one of the rate solves can fail here while
            // the moments still pass.
            EXPECT_EQ(fast.WallRate, direct.WallRate) << MeltParameters(melt);
            // The wall rate found from a guess far off instead.
            for (const double off : {1e-3, 1e3}) {
                // The optional second argument is a starting shear rate, not a stress. The result
                // may differ in the last digits with the start, hence a bound instead of equality.
                const StressMoments guessed = prepared.MomentsAt(wall, off * direct.WallRate);
                EXPECT_NEAR(guessed.WallRate / direct.WallRate, 1.0, 1e-13)
                    << MeltParameters(melt) << ", tau_w " << wall << ", guess x" << off;
                EXPECT_NEAR(guessed.Slit / direct.Slit, 1.0, Tolerance) << MeltParameters(melt);
                EXPECT_NEAR(guessed.Tube / direct.Tube, 1.0, Tolerance) << MeltParameters(melt);
            }
        }
    }
}

TEST(ElementLawsTest, PreparedMeltWallSolvesFindTheStressFromAnyGuess) {
    // The flow by the direct quadrature; the prepared melt's wall solve,
    // started a factor 1e3 either side of the wall rate, returns the stress,
    // the wall rate and the moments that belong together.
    const double gap = 1.5e-3;
    const double radius = 0.018;
    for (const Melt& melt : PreparedCases) {
        const PreparedMelt prepared(melt);
        for (const double wall : {3.0, 3e4, 5e6}) {
            const double rate = ShearRateAt(melt, wall);
            const double q = SlitFlowPerWidth(melt, gap, wall);
            const double flow = TubeFlow(melt, radius, wall);
            for (const double off : {1e-3, 1.0, 1e3}) {
                const WallSolution slit = prepared.SlitWallNearRate(gap, q, off * rate);
                EXPECT_NEAR(slit.Stress / wall, 1.0, 1e-13)
                    << MeltParameters(melt) << ", tau_w " << wall << ", guess x" << off;
                EXPECT_NEAR(slit.Moments.WallRate / rate, 1.0, 1e-13) << MeltParameters(melt);
                // Rebuilds the flow as q = H^2 / (2 tau_w^2) * Slit from the returned pair. It
                // fails if the stress and the moments come from different steps of the solve, even
                // when each is close by itself.
                EXPECT_NEAR(gap * gap / (2.0 * slit.Stress * slit.Stress) * slit.Moments.Slit / q,
                            1.0, 1e-13)
                    << MeltParameters(melt);
                const WallSolution tube = prepared.TubeWallNearRate(radius, flow, off * rate);
                EXPECT_NEAR(tube.Stress / wall, 1.0, 1e-13)
                    << MeltParameters(melt) << ", tau_w " << wall << ", guess x" << off;
                EXPECT_NEAR(tube.Moments.WallRate / rate, 1.0, 1e-13) << MeltParameters(melt);
            }
            // SlitWall and TubeWall take their guess as a stress, unlike the NearRate calls above.
            // The slit starts a decade below the answer, the tube a decade above.
            EXPECT_NEAR(prepared.SlitWall(gap, q, 0.1 * wall).Stress / wall, 1.0, 1e-13)
                << MeltParameters(melt);
            EXPECT_NEAR(prepared.TubeWall(radius, flow, 10.0 * wall).Stress / wall, 1.0, 1e-13)
                << MeltParameters(melt);
        }
    }
}

}  // namespace
}  // namespace corvalith
