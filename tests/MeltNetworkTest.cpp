// The network of a generalized Newtonian melt in its limits: a Cross melt
// whose critical stress lies far below the die's stresses is the power law,
// one with n = 1 or a Carreau-Yasuda melt with lambda -> 0 is Newtonian;
// each compared with the power-law network settled to 1e-10.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "solver/Accuracy.h"
#include "solver/ForwardNetwork.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/Stages.h"
#include "tests/CalculationFixture.h"

namespace corvalith {
namespace {

ProblemData Die(double flowIndex) {
    ProblemData pd;
    ReadInputFields(DefaultFieldTexts('.'), 1, '.', pd);
    pd.FlowIndex = flowIndex;
    return pd;
}

// The die discretised for the melt network. The classic manifold
// conductance takes pi as 3.1415926; a tube conducts as (1 / length)^(1/n),
// so the same conductance with pi itself is a piece (pi / 3.1415926)^n longer.
ProblemData MeltDie(double flowIndex) {
    ProblemData pd = Die(flowIndex);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    const double longer = std::pow(std::numbers::pi / 3.1415926, flowIndex);
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) pd.ManifoldPieceLength[i] *= longer;
    return pd;
}

// The power law of the same die, its network settled as the converged calculation settles it.
ProblemData PowerLawNetwork(double flowIndex) {
    ProblemData pd = Die(flowIndex);
    EXPECT_TRUE(SolveForwardNetwork(pd, {}, ConvergedTolerance, ConvergedMaxSweeps).Settled);
    return pd;
}

void ExpectSameSpread(const ProblemData& classic, const MeltNetwork& melt, double tolerance,
                      const char* what) {
    ASSERT_TRUE(melt.Settled) << what;
    const std::size_t n = classic.DivisionCount;
    double total = 0.0;
    for (const double q : melt.SegmentFlow) total += q;
    EXPECT_NEAR(total / (classic.TotalFlowRate * 1e-6), 1.0, 1e-12) << what;
    for (std::size_t i = 1; i <= n; ++i) {
        EXPECT_NEAR(melt.Deviation[i - 1], classic.FlowDeviation[i], tolerance)
            << what << ", segment " << i;
    }
    for (std::size_t k = 1; k <= n + 1; ++k) {
        EXPECT_NEAR(melt.NodePressure[k - 1] / melt.NodePressure[0], classic.ReducedPressure[k],
                    tolerance)
            << what << ", node " << k;
    }
}

TEST(MeltNetworkTest, CrossFarAboveItsCriticalStressIsThePowerLaw) {
    // eta0 (eta0 rate / tau*)^(n-1) = K rate^(n-1) with K = eta0^n tau*^(1-n).
    const double n = 0.407;
    const double consistency = 1372.9 * std::pow(56.8, 1.0 - n);
    const double critical = 1e-20;
    const double eta0 = std::pow(consistency * std::pow(critical, n - 1.0), 1.0 / n);
    const ProblemData pd = MeltDie(n);
    const MeltNetwork melt = SolveMeltNetwork(pd, CrossMelt{eta0, critical, n}, 1e-10, 100);
    ExpectSameSpread(PowerLawNetwork(n), melt, 1e-9, "cross, tau* = 1e-20 Pa");
}

TEST(MeltNetworkTest, AdjustedCrossFarAboveItsCriticalStressHasThePowerLawsLips) {
    const double n = 0.407;
    const double consistency = 1372.9 * std::pow(56.8, 1.0 - n);
    const double critical = 1e-20;
    const CrossMelt melt{std::pow(consistency * std::pow(critical, n - 1.0), 1.0 / n), critical, n};
    const ProblemData pd = MeltDie(n);
    const MeltNetwork first = SolveMeltNetwork(pd, melt, ConvergedTolerance, 100);
    const AdjustedMeltNetwork adjusted =
        AdjustMeltNetwork(pd, melt, first, ConvergedTolerance, 100, ConvergedMaxAdjustmentPasses);
    ASSERT_TRUE(adjusted.Finished) << adjusted.Problem;

    const CalculationRun report = Calculate(DefaultInput());
    const AccuracyReport converged = MeasureAccuracy(DefaultInput(), report.first, report.pd);
    ASSERT_EQ(converged.Converged.Outcome, CalculationOutcome::Finished);
    const ProblemData& classic = converged.ConvergedFinal;
    EXPECT_GT(adjusted.Passes, 0);
    EXPECT_EQ(adjusted.Passes, converged.Converged.AdjustmentPasses);
    for (std::size_t i = 1; i <= classic.DivisionCount; ++i) {
        EXPECT_NEAR(adjusted.LipOpening[i - 1] / classic.LipOpening[i], 1.0, 1e-9)
            << "segment " << i;
        EXPECT_NEAR(adjusted.Network.Deviation[i - 1], classic.FlowDeviation[i], 1e-9)
            << "segment " << i;
    }
}

TEST(MeltNetworkTest, NoLipCanBalanceASegmentWhoseSlitsAloneNeedMoreThanItsPressure) {
    // The last segment's slit(1) fifty times as long: at the mean flow its
    // slits alone need more than the whole die's pressure.
    ProblemData pd = MeltDie(0.407);
    pd.Slit1Length[pd.DivisionCount] *= 50.0;
    const CrossMelt melt{5000.0, 3e4, 0.35};
    const MeltNetwork first = SolveMeltNetwork(pd, melt, ConvergedTolerance, 100);
    ASSERT_TRUE(first.Settled);
    const AdjustedMeltNetwork adjusted =
        AdjustMeltNetwork(pd, melt, first, ConvergedTolerance, 100, ConvergedMaxAdjustmentPasses);
    EXPECT_FALSE(adjusted.Finished);
    EXPECT_EQ(adjusted.Problem,
              "segment 20: the two slits alone already pass less than the mean flow, so no lip "
              "opening can balance the die.");
}

TEST(MeltNetworkTest, NewtonianLimitsAreTheNewtonianNetwork) {
    const ProblemData pd = MeltDie(1.0);
    const ProblemData classic = PowerLawNetwork(1.0);
    ExpectSameSpread(classic, SolveMeltNetwork(pd, CrossMelt{3000.0, 5e4, 1.0}, 1e-10, 100), 1e-9,
                     "cross, n = 1");
    ExpectSameSpread(classic, SolveMeltNetwork(pd, CrossMelt{3000.0, 1e300, 0.3}, 1e-10, 100), 1e-9,
                     "cross, tau* = 1e300 Pa");
    ExpectSameSpread(
        classic, SolveMeltNetwork(pd, CarreauYasudaMelt{900.0, 0.0, 1e-30, 2.0, 0.3}, 1e-10, 100),
        1e-9, "carreau-yasuda, lambda = 1e-30 s");
}

// A Newtonian melt in a manifold of constant radius R closed at the far end,
// feeding slits of constant lengths: the outflow per width follows
// cosh(lambda (L - x)) with lambda^2 = 8 / (pi R^4 sum 12 L_i / H_i^3).
double LargestAnalyticDeviationError(const Melt& melt, int divisions) {
    const double length = 32.5;
    const double radius = 1.0;
    const double heights[3] = {0.40, 0.20, 0.24};
    const double lengths[3] = {8.0, 4.0, 1.0};
    const auto text = [](double v) { return std::to_string(v); };
    CalculationInput input = InputWith({{16, "1"}});
    input.Fields[0] = text(length);
    input.Fields[1] = text(heights[0]);
    input.Fields[2] = text(heights[1]);
    input.Fields[3] = text(heights[2]);
    input.Fields[4] = input.Fields[5] = text(lengths[0]);
    input.Fields[6] = input.Fields[7] = text(lengths[1]);
    input.Fields[8] = text(lengths[2]);
    input.Fields[9] = input.Fields[10] = text(radius);
    input.Fields[11] = std::to_string(divisions);
    ProblemData pd;
    ReadInputFields(input.Fields, input.ViscosityUnitIndex, '.', pd);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    const MeltNetwork network = SolveMeltNetwork(pd, melt, ConvergedTolerance, 100);
    EXPECT_TRUE(network.Settled);

    double resistance = 0.0;
    for (int i = 0; i < 3; ++i) resistance += 12.0 * lengths[i] / std::pow(heights[i], 3);
    const double lambda = std::sqrt(8.0 / (std::numbers::pi * std::pow(radius, 4) * resistance));
    const auto integral = [&](double x) { return -std::sinh(lambda * (length - x)) / lambda; };
    const double dx = length / divisions;
    const double mean = (integral(length) - integral(0.0)) / length;
    double largest = 0.0;
    for (int i = 1; i <= divisions; ++i) {
        const double segment = (integral(i * dx) - integral((i - 1) * dx)) / dx;
        largest = std::fmax(largest, std::fabs(network.Deviation[static_cast<std::size_t>(i - 1)] -
                                               (segment / mean - 1.0)));
    }
    return largest;
}

TEST(MeltNetworkTest, NewtonianLimitsMatchTheAnalyticEndFedManifold) {
    // The discretisation's error, as the power-law network's converged
    // calculation has it for the same die.
    for (const Melt& melt : {Melt(CrossMelt{3000.0, 5e4, 1.0}), Melt(CrossMelt{3000.0, 1e300, 0.3}),
                             Melt(CarreauYasudaMelt{900.0, 0.0, 1e-30, 2.0, 0.3})}) {
        const double twenty = LargestAnalyticDeviationError(melt, 20);
        const double hundred = LargestAnalyticDeviationError(melt, 100);
        RecordProperty(ModelName(melt), std::to_string(twenty) + " at 20 segments, " +
                                            std::to_string(hundred) + " at 100");
        EXPECT_LT(twenty, 5e-5) << MeltParameters(melt);
        EXPECT_LT(hundred, 2e-6) << MeltParameters(melt);
    }
}

}  // namespace
}  // namespace corvalith
