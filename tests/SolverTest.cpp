#include <gtest/gtest.h>

#include <cmath>

#include "report/PressureDistribution.h"
#include "solver/Real.h"
#include "solver/Stages.h"
#include "tests/CalculationFixture.h"
#include "tests/TestSupport.h"

namespace corvalith {
namespace {

FaultKind FaultOf(double base, double exponent) {
    try {
        PowerOf(base, exponent);
    } catch (const ArithmeticFault& e) {
        return e.Kind();
    }
    ADD_FAILURE() << "no fault for PowerOf(" << base << ", " << exponent << ")";
    return FaultKind::Overflow;
}

TEST(PowerOfTest, ExpOfExponentTimesLog) {
    EXPECT_TRUE(Near(PowerOf(8.0, 1.0 / 3.0).v(), 2.0, 1e-15));
    EXPECT_EQ(PowerOf(1.0, 5.0).v(), 1.0);
    EXPECT_EQ(PowerOf(123.4, 0.0).v(), 1.0);
    EXPECT_EQ(PowerOf(0.5, 1e308).v(), 0.0);  // underflow is no fault
    EXPECT_EQ(FaultOf(0.0, 2.0), FaultKind::DivisionByZero);
    EXPECT_EQ(FaultOf(-1.0, 0.5), FaultKind::InvalidOperation);
    EXPECT_EQ(FaultOf(10.0, 400.0), FaultKind::Overflow);
    EXPECT_EQ(FaultOf(2.0, 1e308), FaultKind::Overflow);
}

TEST(RealTest, FaultsWhereTheFloatingPointUnitWouldTrap) {
    const auto kindOf = [](auto operation) -> std::optional<FaultKind> {
        try {
            operation();
        } catch (const ArithmeticFault& e) {
            return e.Kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(kindOf([] { return Real(1.0) / 0.0; }), FaultKind::DivisionByZero);
    EXPECT_EQ(kindOf([] { return Real(0.0) / 0.0; }), FaultKind::InvalidOperation);
    EXPECT_EQ(kindOf([] { return Real(1e308) * 10.0; }), FaultKind::Overflow);
    EXPECT_EQ(kindOf([] { return Real(-1e308) - 1e308; }), FaultKind::Overflow);
    EXPECT_EQ(kindOf([] { return Real(1e-308) * 1e-308; }), std::nullopt);
}

TEST(GeneralPowerTest, WholeExponentsExactZeroRulesAndFallback) {
    EXPECT_EQ(GeneralPower(0.0, 0.0).v(), 1.0);
    EXPECT_EQ(GeneralPower(0.0, 0.407).v(), 0.0);
    EXPECT_EQ(GeneralPower(0.1, 1.0).v(), 0.1);
    EXPECT_EQ(GeneralPower(3.0, 5.0).v(), 243.0);
    EXPECT_EQ(GeneralPower(-2.0, 3.0).v(), -8.0);
    EXPECT_EQ(GeneralPower(2.0, -2.0).v(), 0.25);
    EXPECT_EQ(GeneralPower(2.0, 0.5).v(), PowerOf(2.0, 0.5).v());
    EXPECT_THROW(GeneralPower(0.0, -1.0), ArithmeticFault);
    EXPECT_THROW(GeneralPower(-2.0, 0.5), ArithmeticFault);
}

TEST(RootMeanSquareTest, OfDifferencesFromTheReference) {
    const double one[] = {-0.25};
    EXPECT_EQ(RootMeanSquare(1, one, 0.0).v(), 0.25);
    EXPECT_EQ(RootMeanSquare(1, one, 1.0).v(), 1.25);
    const double values[] = {3.0, -3.0, 3.0, -3.0};
    EXPECT_EQ(RootMeanSquare(4, values, 0.0).v(), 3.0);
}

// At flow index 1 the conductances are the Newtonian textbook forms:
// plane slit W·H³/(12·L) and pipe π·R⁴/(8·L), per unit of Δp/μ.
TEST(UniformFlowModelTest, ConductancesReduceToNewtonianFormsAtFlowIndexOne) {
    CalculationRun run = Calculate(InputWith({{16, "1"}}));
    ASSERT_EQ(run.result.Outcome, CalculationOutcome::Finished) << run.errorText;
    ProblemData pd;
    CalculationInput input = InputWith({{16, "1"}});
    ASSERT_EQ(ReadInputFields(input.Fields, 1, '.', pd), InputCheck::Accepted);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    BuildUniformFlowModel(pd);
    const double pi = 3.1415926;
    const double dx = pd.SegmentWidth;
    const double perDrop = pd.Viscosity * pd.ShearRate;  // conductance = flow at Δp = μ·γ0
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        const double h1 = pd.Slit1Height;
        const double h2 = pd.Slit2Height;
        const double h0 = pd.InitialLipHeight;
        const double slit1 =
            dx * h1 * h1 * h1 * perDrop / (12.0 * pd.Viscosity * pd.Slit1Length[i]);
        const double slit2 =
            dx * h2 * h2 * h2 * perDrop / (12.0 * pd.Viscosity * pd.Slit2Length[i]);
        const double lip = dx * h0 * h0 * h0 * perDrop / (12.0 * pd.Viscosity * pd.LipLength);
        const double r = pd.ManifoldRadius[i];
        const double pipe = pi * r * r * r * r * perDrop / (8.0 * pd.Viscosity * dx);
        EXPECT_TRUE(Near(pd.Slit1Conductance[i], slit1, 1e-13)) << "segment " << i;
        EXPECT_TRUE(Near(pd.Slit2Conductance[i], slit2, 1e-13)) << "segment " << i;
        EXPECT_TRUE(Near(pd.LipConductance[i], lip, 1e-13)) << "segment " << i;
        EXPECT_TRUE(Near(pd.ManifoldConductance[i], pipe, 1e-13)) << "segment " << i;
        // The manifold drop is the pipe law solved for Δp: 8·μ·L·q/(π·R⁴).
        const double drop = 8.0 * pd.Viscosity * dx * pd.ManifoldFlow[i] / (pi * r * r * r * r);
        EXPECT_TRUE(Near(pd.ManifoldDrop[i], drop, 1e-13)) << "segment " << i;
    }
}

TEST(DiscretisationTest, DefaultDie) {
    ProblemData pd;
    ASSERT_EQ(ReadInputFields(DefaultFieldTexts('.'), 1, '.', pd), InputCheck::Accepted);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    EXPECT_EQ(pd.NodeCount, 21);
    EXPECT_EQ(pd.SegmentWidth, 32.5 / 20);
    EXPECT_TRUE(Near(pd.InverseFlowIndex, 2.457, 1e-3));
    EXPECT_TRUE(Near(pd.LipExponent, 0.551, 1e-3));
    EXPECT_TRUE(Near(pd.Viscosity, 1372.9 / 98.0665, 1e-15));
    EXPECT_EQ(pd.ViscosityAsEntered, 1372.9);
    EXPECT_TRUE(Near(pd.ManifoldRadius[1], 2.0 - 1.0 / 40, 1e-14));
    EXPECT_TRUE(Near(pd.Slit1Length[1], 8.0 - 5.0 / 40, 1e-14));
    EXPECT_TRUE(Near(pd.ManifoldRadius[20], 1.0 + 1.0 / 40, 1e-14));
    EXPECT_TRUE(Near(pd.Slit1Length[20], 3.0 + 5.0 / 40, 1e-14));
    for (std::size_t i = 1; i <= 20; ++i) EXPECT_EQ(pd.Slit2Length[i], 4.0);
}

// The default die's figures, to the three digits they are known to.
class DefaultDieTest : public testing::Test {
protected:
    static void SetUpTestSuite() { run_ = new CalculationRun(Calculate(DefaultInput())); }
    static void TearDownTestSuite() { delete run_; }
    static CalculationRun* run_;
};
CalculationRun* DefaultDieTest::run_ = nullptr;

TEST_F(DefaultDieTest, UniformFlowModel) {
    const ProblemData& pd = run_->first;
    EXPECT_TRUE(Near(pd.InletPressure / 1000, 58.1, 2e-3));
    EXPECT_TRUE(Near(pd.SlitPressureDrop / 1000, 57.9, 2e-3));
    EXPECT_TRUE(Near(pd.ManifoldDrop[1], 338, 2e-3));
    EXPECT_TRUE(Near(pd.PressureFactor, 3.79e4, 2e-3));
    EXPECT_TRUE(Near(pd.ManifoldConductance[1], 74.1, 2e-3));
    EXPECT_TRUE(Near(pd.ManifoldConductance[20], 2.07, 3e-3));
    for (std::size_t i = 1; i <= 20; ++i) EXPECT_EQ(pd.Slit2Conductance[i], pd.Slit2Conductance[1]);
    EXPECT_TRUE(Near(pd.Slit2Conductance[1], 4.80e-5, 2e-3));
}

TEST_F(DefaultDieTest, StartingFieldLetsSegmentOneOutExactlyTheMeanFlow) {
    ProblemData pd;
    ASSERT_EQ(ReadInputFields(DefaultFieldTexts('.'), 1, '.', pd), InputCheck::Accepted);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    BuildUniformFlowModel(pd);
    EXPECT_TRUE(Near(pd.ReducedPressure[21], 0.85, 1e-2));
    EXPECT_TRUE(Near(pd.SeriesConductance[1], 1.23e-5, 3e-3));
    EXPECT_TRUE(Near(pd.SeriesConductance[20], 2.09e-5, 3e-3));
    const double mean = (pd.ReducedPressure[1] + pd.ReducedPressure[2]) / 2;
    const double flow =
        pd.PressureFactor * pd.SeriesConductance[1] * PowerOf(mean, pd.InverseFlowIndex).v();
    EXPECT_TRUE(Near(flow, 9.26 / 20, 1e-12));
}

TEST_F(DefaultDieTest, PressureIteration) {
    const ProblemData& first = run_->first;
    EXPECT_EQ(run_->result.FirstSettlementSweeps, 1);
    EXPECT_EQ(run_->result.Sweeps, 2);
    EXPECT_EQ(run_->result.AdjustmentPasses, 1);
    EXPECT_TRUE(Near(first.FlowDeviation[1], -0.073, 1e-2));
    EXPECT_TRUE(Near(first.FlowDeviation[20], 0.062, 1e-2));
    EXPECT_TRUE(Near(first.SegmentFlow[1], 0.46, 1e-2));
    EXPECT_TRUE(Near(first.SegmentFlow[20], 0.53, 1e-2));
    EXPECT_NEAR(first.DeviationRms, 0.038, 0.0005);
    const ProblemData& pd = run_->pd;
    for (std::size_t i = 1; i <= 20; ++i) EXPECT_LT(std::fabs(pd.FlowDeviation[i]), 0.001);
    EXPECT_EQ(pd.ReducedPressure[1], 1.0);
    EXPECT_TRUE(Near(pd.ReducedPressure[2], 0.994, 1e-3));
    EXPECT_TRUE(Near(pd.ReducedPressure[21], 0.846, 1e-3));
}

TEST_F(DefaultDieTest, AdjustedResults) {
    const ProblemData& pd = run_->pd;
    EXPECT_NEAR(pd.LipOpening[1], 0.29, 0.005);
    EXPECT_NEAR(pd.LipOpening[20], 0.22, 0.005);
    for (std::size_t i = 2; i <= 20; ++i) EXPECT_LT(pd.LipOpening[i], pd.LipOpening[i - 1]);
    EXPECT_TRUE(Near(pd.AdjustedFlowRate, 9.98, 1e-3));
    EXPECT_TRUE(Near(pd.MidFlow[1], 9.73, 1e-3));
    EXPECT_TRUE(Near(pd.MidFlow[20], pd.SegmentFlow[20] / 2, 1e-12));
    EXPECT_TRUE(Near(pd.ManifoldTime[1], 1.02, 1e-2));
    EXPECT_TRUE(Near(pd.SlitTime[1], 13.8, 3e-3));
    EXPECT_TRUE(Near(pd.RetentionTime[1], 14.8, 3e-3));
    EXPECT_TRUE(Near(pd.RetentionTime[20], 73.0, 1e-3));
}

TEST_F(DefaultDieTest, FirstPressureDistributionRow) {
    const ProblemData& pd = run_->first;
    EXPECT_TRUE(Near(pd.InletSidePressure[1] / 1000, 58.1, 2e-3));
    EXPECT_TRUE(Near(pd.MiddlePressure[1] / 1000, 57.9, 2e-3));
    EXPECT_TRUE(Near(pd.Slit2EntryPressure[1] / 1000, 57.9 - 18.6, 3e-3));
    EXPECT_TRUE(Near(pd.LipEntryPressure[1] / 1000, 5.98, 5e-3));
    for (std::size_t i = 1; i <= 20; ++i) {
        EXPECT_EQ(pd.InletSidePressure[i], run_->pd.InletSidePressure[i]);
        EXPECT_EQ(pd.MiddlePressure[i], run_->pd.MiddlePressure[i]);
    }
    EXPECT_NE(pd.Slit2EntryPressure[1], run_->pd.Slit2EntryPressure[1]);
}

TEST(PressureIterationTest, SweepCountsOfOtherDies) {
    const CalculationRun tenDivisions = Calculate(InputWith({{12, "10"}}));
    EXPECT_EQ(tenDivisions.result.FirstSettlementSweeps, 4);
    EXPECT_EQ(tenDivisions.result.Sweeps, 5);
    EXPECT_EQ(tenDivisions.result.AdjustmentPasses, 1);

    const CalculationRun narrow = Calculate(InputWith({{10, "1.0"}, {11, "1.0"}}));
    ASSERT_EQ(narrow.result.Outcome, CalculationOutcome::Finished);
    EXPECT_EQ(narrow.result.FirstSettlementSweeps, 25);
    EXPECT_EQ(narrow.result.AdjustmentPasses, 2);
    EXPECT_EQ(narrow.result.Sweeps, 38);
    EXPECT_TRUE(Near(narrow.first.FlowDeviation[1], 0.28, 2e-2));
    EXPECT_TRUE(Near(narrow.first.FlowDeviation[20], -0.14, 4e-2));
}

TEST(AdjustedResultsTest, DoublingTheFlowKeepsOpeningsAndHalvesTimes) {
    const CalculationRun base = Calculate(DefaultInput());
    const CalculationRun doubled = Calculate(InputWith({{13, "18.52"}}));
    ASSERT_EQ(doubled.result.Outcome, CalculationOutcome::Finished);
    EXPECT_TRUE(Near(doubled.pd.AdjustedFlowRate, 2 * base.pd.AdjustedFlowRate, 1e-9));
    for (std::size_t i = 1; i <= 20; ++i) {
        EXPECT_TRUE(Near(doubled.pd.LipOpening[i], base.pd.LipOpening[i], 1e-9));
        EXPECT_TRUE(Near(doubled.pd.RetentionTime[i], base.pd.RetentionTime[i] / 2, 1e-9));
    }
}

TEST(ProblemDataTest, LargerEarlierCalculationDoesNotLeakIntoASmallerOne) {
    CalculationInput input = DefaultInput();
    RecordingMessages messages;
    MemoryReportStore fresh;
    ProblemData clean;
    RunCalculation(input, clean, messages, fresh);

    ProblemData reused;
    MemoryReportStore first;
    RunCalculation(InputWith({{12, "100"}}), reused, messages, first);
    EXPECT_NE(reused.TrialReducedPressure[101], 0.0);
    MemoryReportStore second;
    RunCalculation(input, reused, messages, second);
    EXPECT_EQ(second.Text(), fresh.Text());
}

}  // namespace
}  // namespace corvalith

namespace corvalith {
namespace {

// A network whose sweep moves each reduced pressure to its upstream
// neighbour's: with (almost) no series conductance the manifold carries no
// flow, so only node 2 changes, by (t1 - t2) / t1.
ProblemData ShiftingNetwork(double t1, double t2) {
    ProblemData pd;
    pd.DivisionCount = 10;
    pd.FlowIndex = 1.0;
    pd.InverseFlowIndex = 1.0;
    for (std::size_t i = 1; i <= 10; ++i) {
        pd.SeriesConductance[i] = 1e-300;
        pd.ManifoldConductance[i] = 1.0;
    }
    pd.ReducedPressure[1] = t1;
    for (std::size_t k = 2; k <= 11; ++k) pd.ReducedPressure[k] = t2;
    return pd;
}

struct SettlementRow {
    const char* name;
    double tolerance;
    double t1;
    double t2;
    bool settles;
};

// The relative change of node 2 is exactly 1/t1 for t1 - t2 = 1.
TEST(SettlementBoundaryTest, ChangeExactlyAtTheToleranceSettles) {
    const SettlementRow rows[] = {
        {"window rule, at 0.001", 0.001, 1000.0, 999.0, true},
        {"window rule, just above", 0.001, 1000.0, 998.9999, false},
        {"window rule, just below", 0.001, 1000.0, 999.0001, true},
        {"converged rule, at 1e-10", 1e-10, 1e10, 1e10 - 1.0, true},
        {"converged rule, just above", 1e-10, 1e10, 1e10 - 1.001, false},
        {"converged rule, just below", 1e-10, 1e10, 1e10 - 0.999, true},
    };
    for (const auto& row : rows) {
        ProblemData pd = ShiftingNetwork(row.t1, row.t2);
        EXPECT_EQ(SweepReducedPressures(pd, row.tolerance, 1), row.settles) << row.name;
        EXPECT_EQ(pd.ReducedPressure[2], row.t1) << row.name;
    }
}

TEST(UniformityBoundaryTest, DeviationOfExactlyOnePercentPasses) {
    struct Row {
        const char* name;
        double deviation;
        bool uniform;
    } const rows[] = {
        {"at +0.01", 0.01, true},
        {"at -0.01", -0.01, true},
        {"just above +0.01", std::nextafter(0.01, 1.0), false},
        {"just below -0.01", std::nextafter(-0.01, -1.0), false},
        {"just inside +0.01", std::nextafter(0.01, 0.0), true},
        {"just inside -0.01", std::nextafter(-0.01, 0.0), true},
    };
    for (const auto& row : rows) {
        ProblemData pd;
        pd.DivisionCount = 10;
        for (std::size_t i = 1; i <= 10; ++i) pd.FlowDeviation[i] = 0.0;
        pd.FlowDeviation[7] = row.deviation;
        EXPECT_EQ(AllSegmentsUniform(pd), row.uniform) << row.name;
    }
}

}  // namespace
}  // namespace corvalith
