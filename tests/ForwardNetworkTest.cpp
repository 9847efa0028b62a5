/*
 * Holds the forward network solver to the full calculation and to itself. The tests fill a
 * ProblemData from input fields, let SolveForwardNetwork work on it in place, and compare the
 * per-segment arrays, which are read from index 1. An empty profile leaves that part of the
 * geometry as the die's own fields give it. Comparisons are exact where both sides should do the
 * same arithmetic, and carry a tolerance where two routes only come close. AdjustForwardNetwork
 * continues from a settled ProblemData, so the solve has to come first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "solver/Accuracy.h"
#include "solver/ForwardNetwork.h"
#include "tests/CalculationFixture.h"

namespace corvalith {
namespace {

// Each call builds a new die, because the solver writes its results into the ProblemData it is
// given; two networks in one test need one each.
ProblemData DefaultDie() {
    ProblemData pd;
    ReadInputFields(DefaultFieldTexts('.'), 1, '.', pd);
    return pd;
}

// Turns segments counted from 1 into a vector counted from 0: with count 20 it copies values[1] to
// values[20], so segment 1 lands at index 0. The array must hold more than count entries.
std::vector<double> Profile(const SegmentArray& values, int count) {
    return {values.begin() + 1, values.begin() + 1 + count};
}

TEST(ForwardNetworkTest, WithoutProfilesItIsTheFirstSettlementOfTheCalculation) {
    const CalculationRun run = Calculate(DefaultInput());
    ProblemData pd = DefaultDie();
    const NetworkSolution solution = SolveForwardNetwork(pd, {}, 0.001, 10000);
    ASSERT_TRUE(solution.Settled);
    EXPECT_EQ(solution.Sweeps, run.result.FirstSettlementSweeps);
    for (std::size_t i = 1; i <= 20; ++i)
        EXPECT_EQ(pd.FlowDeviation[i], run.first.FlowDeviation[i]);
}

TEST(ForwardNetworkTest, ProfilesOfTheTapersChangeNothing) {
    ProblemData tapered = DefaultDie();
    ASSERT_TRUE(SolveForwardNetwork(tapered, {}, 1e-10, 100000).Settled);
    ProblemData profiled = DefaultDie();
    // The order is slit 1 length, manifold radius, lip opening. The even 0.24 has to equal the
    // default die's own lip opening, or the exact comparison below would fail.
    SegmentProfiles profiles{Profile(tapered.Slit1Length, 20), Profile(tapered.ManifoldRadius, 20),
                             std::vector<double>(20, 0.24)};
    ASSERT_TRUE(SolveForwardNetwork(profiled, profiles, 1e-10, 100000).Settled);
    for (std::size_t i = 1; i <= 20; ++i)
        EXPECT_EQ(profiled.FlowDeviation[i], tapered.FlowDeviation[i]);
}

TEST(ForwardNetworkTest, AdjustedLipOpeningsGiveTheAdjustedSpread) {
    const CalculationRun report = Calculate(DefaultInput());
    const AccuracyReport converged = MeasureAccuracy(DefaultInput(), report.first, report.pd);
    ASSERT_EQ(converged.Converged.Outcome, CalculationOutcome::Finished);
    const ProblemData& adjusted = converged.ConvergedFinal;
    ProblemData pd = DefaultDie();
    // Settled far more tightly than the 1e-8 compared below, so what the sweeps leave over does
    // not show.
    ASSERT_TRUE(SolveForwardNetwork(pd, {{}, {}, Profile(adjusted.LipOpening, 20)}, 1e-12, 1000000)
                    .Settled);
    for (std::size_t i = 1; i <= 20; ++i) {
        EXPECT_NEAR(pd.FlowDeviation[i], adjusted.FlowDeviation[i], 1e-8) << "segment " << i;
        // 0.01 is a deviation of 1 %, the band the adjustment has to reach; 1e-8 allows for the
        // two routes differing.
        EXPECT_LE(std::fabs(pd.FlowDeviation[i]), 0.01 + 1e-8);
    }
}

// The adjustment continued from the forward network is the calculation's own
// path: the same lip openings, flows, retention times and pressures, bit for
// bit, wherever the tapers leave the adjustment work to do.
TEST(ForwardNetworkTest, AdjustedWithoutProfilesItIsTheWholeCalculation) {
    struct Case {
        const char* name;
        CalculationInput input;
    };
    for (const Case& c :
         {Case{"default die", DefaultInput()}, Case{"100 segments", InputWith({{12, "100"}})},
          Case{"Newtonian", InputWith({{16, "1"}})},
          Case{"narrow manifold", InputWith({{11, "0.6"}})}}) {
        SCOPED_TRACE(c.name);
        const CalculationRun run = Calculate(c.input);
        ASSERT_EQ(run.result.Outcome, CalculationOutcome::Finished);
        ProblemData pd;
        ReadInputFields(c.input.Fields, 1, '.', pd);
        // This must settle before the adjustment, which picks up the state left in pd.
        ASSERT_TRUE(SolveForwardNetwork(pd, {}, 0.001, 10000).Settled);
        const AdjustedNetwork adjusted = AdjustForwardNetwork(pd, 0.001, 10000, 100);
        ASSERT_TRUE(adjusted.Finished);
        EXPECT_EQ(adjusted.Passes, run.result.AdjustmentPasses);
        // The bound comes from pd because one case has 100 segments, not 20.
        for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
            EXPECT_EQ(pd.LipOpening[i], run.pd.LipOpening[i]) << "segment " << i;
            EXPECT_EQ(pd.SegmentFlow[i], run.pd.SegmentFlow[i]) << "segment " << i;
            EXPECT_EQ(pd.RetentionTime[i], run.pd.RetentionTime[i]) << "segment " << i;
            EXPECT_EQ(pd.LipEntryPressure[i], run.pd.LipEntryPressure[i]) << "segment " << i;
        }
    }
}

TEST(ForwardNetworkTest, ManifoldPieceLengthsOfTheSegmentWidthChangeNothing) {
    ProblemData straight = DefaultDie();
    ASSERT_TRUE(SolveForwardNetwork(straight, {}, 1e-10, 100000).Settled);
    ProblemData pieces = DefaultDie();
    SegmentProfiles profiles;
    profiles.ManifoldPieceLength.assign(20, straight.SegmentWidth);
    ASSERT_TRUE(SolveForwardNetwork(pieces, profiles, 1e-10, 100000).Settled);
    for (std::size_t i = 1; i <= 20; ++i)
        EXPECT_EQ(pieces.FlowDeviation[i], straight.FlowDeviation[i]);
}

// A manifold piece k times as long passes the same flow at k times the drop
// for every flow index: the pipe law is linear in length.
TEST(ForwardNetworkTest, LongerManifoldPiecesTakeProportionallyLargerDrops) {
    ProblemData straight = DefaultDie();
    ASSERT_TRUE(SolveForwardNetwork(straight, {}, 1e-10, 100000).Settled);
    ProblemData longer = DefaultDie();
    SegmentProfiles profiles;
    profiles.ManifoldPieceLength.assign(20, 1.5 * straight.SegmentWidth);
    ASSERT_TRUE(SolveForwardNetwork(longer, profiles, 1e-10, 100000).Settled);
    for (std::size_t i = 1; i <= 20; ++i) {
        // The tolerance scales with the drop itself, so small and large drops are held to the same
        // relative error.
        EXPECT_NEAR(longer.ManifoldDrop[i], 1.5 * straight.ManifoldDrop[i],
                    1e-12 * straight.ManifoldDrop[i]);
    }
    // The longer manifold loses more pressure, so the die end gets less.
    EXPECT_LT(longer.FlowDeviation[20], straight.FlowDeviation[20]);
}

TEST(ForwardNetworkTest, ProfileOfTheWrongLengthIsRefused) {
    ProblemData pd = DefaultDie();
    // 19 lengths for 20 segments; the other two profiles are empty, so only the first can cause
    // the exception.
    EXPECT_THROW(SolveForwardNetwork(pd, {std::vector<double>(19, 5.0), {}, {}}, 0.001, 10000),
                 std::invalid_argument);
}

}  // namespace
}  // namespace corvalith
