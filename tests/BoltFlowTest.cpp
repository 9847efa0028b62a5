#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lip/BoltFlow.h"
#include "lip/BoltSchedule.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/Accuracy.h"
#include "solver/ForwardNetwork.h"
#include "solver/Stages.h"
#include "tests/CalculationFixture.h"

namespace corvalith {
namespace {

// The default die (with `divisions` segments) after the converged
// calculation: its adjusted openings in LipOpening.
ProblemData ConvergedDie(const char* divisions = "20") {
    const CalculationInput input = InputWith({{12, divisions}});
    const CalculationRun report = Calculate(input);
    return MeasureAccuracy(input, report.first, report.pd).ConvergedFinal;
}

const ProblemData& ConvergedDefault() {
    static const ProblemData pd = ConvergedDie();
    return pd;
}

double LargestOf(const std::vector<double>& v) {
    double largest = 0.0;
    for (const double x : v) largest = std::max(largest, std::fabs(x));
    return largest;
}

std::vector<double> TurnsOf(const BoltSchedule& schedule) {
    std::vector<double> turns;
    for (const BoltRow& row : schedule.Rows) turns.push_back(row.Turns);
    return turns;
}

// The classic network, settled by its own sweeps, at segment openings in cm:
// N q_i / sum q - 1 in %.
std::vector<double> ClassicDeviationPercent(const ProblemData& adjusted,
                                            const std::vector<double>& lipCm) {
    ProblemData pd = adjusted;
    EXPECT_TRUE(SolveForwardNetwork(pd, {{}, {}, lipCm}, 1e-12, ConvergedMaxSweeps).Settled);
    std::vector<double> percent;
    for (std::size_t k = 1; k <= pd.DivisionCount; ++k)
        percent.push_back(100.0 * pd.FlowDeviation[k]);
    return percent;
}

// The largest difference of two [bolt][segment] tables, per column in units
// of the reference column's largest entry.
double WorstColumnDifference(const Matrix& fast, const Matrix& reference) {
    double worst = 0.0;
    for (std::size_t j = 0; j < reference.size(); ++j) {
        const double scale = LargestOf(reference[j]);
        for (std::size_t k = 0; k < reference[j].size(); ++k)
            worst = std::max(worst, std::fabs(fast[j][k] - reference[j][k]) / scale);
    }
    return worst;
}

// The report's openings are those of a network settled to 0.001: the turns
// to them differ from the converged ones by more than the leave threshold.
TEST(BoltFlowTest, ConvergedTargetsDifferFromTheReportsByMoreThanALeave) {
    const BoltSchedule converged = ComputeBoltSchedule(ConvergedDefault(), BoltSettings{});
    const BoltSchedule report = ComputeBoltSchedule(Calculate(DefaultInput()).pd, BoltSettings{});
    double largest = 0.0;
    for (std::size_t j = 0; j < 13; ++j)
        largest = std::max(largest, std::fabs(converged.Rows[j].Turns - report.Rows[j].Turns));
    EXPECT_NEAR(std::fabs(converged.Rows[0].Turns - report.Rows[0].Turns), largest, 1e-15);
    EXPECT_GT(largest, 1.0 / 16.0);
    EXPECT_LT(largest, 0.2);
}

TEST(BoltFlowTest, SlopesFromOneFactorisationAreTheCentralDifferences) {
    const struct {
        const char* name;
        const char* divisions;
        std::vector<double> neighbours;
    } cases[] = {{"20 segments, uncoupled", "20", {}},
                 {"20 segments, neighbours 0.3", "20", {0.3}},
                 {"100 segments, neighbours 0.3, 0.1", "100", {0.3, 0.1}}};
    for (const auto& c : cases) {
        const ProblemData pd = ConvergedDie(c.divisions);
        BoltSettings s;
        if (!c.neighbours.empty()) s.Influence = NeighbourInfluence(13, c.neighbours);
        const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
        EXPECT_LT(WorstColumnDifference(OutflowSensitivity(pd, schedule),
                                        OutflowSensitivityByDifferences(pd, schedule)),
                  1e-6)
            << c.name;
    }
}

TEST(BoltFlowTest, CrossMeltSlopesAreItsNetworksCentralDifferences) {
    const Melt melt = CrossMelt{5000.0, 3.0e4, 0.3};
    ProblemData pd;
    ReadInputFields(DefaultFieldTexts('.'), 1, '.', pd);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    const MeltNetwork first = SolveMeltNetwork(pd, melt, ConvergedTolerance, 100);
    const AdjustedMeltNetwork adjusted =
        AdjustMeltNetwork(pd, melt, first, ConvergedTolerance, 100, 100);
    ASSERT_TRUE(adjusted.Finished) << adjusted.Problem;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i)
        pd.LipOpening[i] = adjusted.LipOpening[i - 1];
    BoltSettings s;
    s.Influence = NeighbourInfluence(13, {0.25});
    const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
    EXPECT_LT(WorstColumnDifference(OutflowSensitivity(pd, schedule, melt),
                                    OutflowSensitivityByDifferences(pd, schedule, melt)),
              1e-6);
}

// The turns' effect is a forward run of the classic network (its own sweeps)
// with the lip the turns give, and a full turn's effect is not the slope.
TEST(BoltFlowTest, PredictedOutflowIsTheForwardRunWithTheTurnsApplied) {
    const ProblemData& pd = ConvergedDefault();
    BoltSchedule schedule = ComputeBoltSchedule(pd, BoltSettings{});
    const BoltNetwork network = NetworkFor(pd, std::nullopt);
    const PredictedOutflow predicted = PredictOutflow(schedule, network, 1.0 / 16.0, false);
    const std::vector<double> lip =
        LipAtSegments(schedule, OpeningsAfterTurns(schedule, TurnsOf(schedule)));
    const std::vector<double> classic = ClassicDeviationPercent(pd, lip);
    for (std::size_t k = 0; k < classic.size(); ++k)
        EXPECT_NEAR(predicted.DeviationPercent[k], classic[k], 1e-7) << "segment " << k + 1;
    EXPECT_NEAR(predicted.LargestPercent, LargestOf(classic), 1e-7);

    // One full turn out of bolt 13 from the adjusted lip: the flow at its
    // segment rises by less than the slope says.
    std::vector<double> adjustedLip(pd.LipOpening.begin() + 1, pd.LipOpening.begin() + 21);
    const Matrix perTurn = LipChangePerTurn(schedule);
    std::vector<double> turned = adjustedLip;
    for (std::size_t k = 0; k < turned.size(); ++k) turned[k] += perTurn[12][k];
    const std::vector<double> before = ClassicDeviationPercent(pd, adjustedLip);
    const std::vector<double> after = ClassicDeviationPercent(pd, turned);
    const Matrix slope = OutflowSensitivity(pd, schedule);
    const double effect = after[19] - before[19];
    EXPECT_GT(effect, 0.0);
    EXPECT_LT(effect, 0.9 * slope[12][19]);
}

// From the turns that set the bolts to the converged targets, Newton through
// the network evens the outflow out; with a bolt at every segment middle the
// lip can take any shape and the outflow becomes uniform.
TEST(BoltFlowTest, SolvedTurnsEvenTheOutflowOut) {
    const ProblemData& pd = ConvergedDefault();
    BoltSettings atMiddles;
    atMiddles.PitchMm = pd.SegmentWidth * 10.0;
    atMiddles.FirstMm = pd.Position[1] * 10.0;
    BoltSettings coupled;
    coupled.Influence = NeighbourInfluence(13, {0.3});
    const struct {
        const char* name;
        BoltSettings settings;
        double below;
    } cases[] = {
        // 13 bolts, the lip linear between them: the least largest deviation
        // is some 0.103 %, equal at several segments.
        {"25.4 mm pitch", BoltSettings{}, 0.105},
        {"25.4 mm pitch, neighbours 0.3", coupled, 0.105},
        {"a bolt at every segment", atMiddles, 1e-6},
    };
    const BoltNetwork network = NetworkFor(pd, std::nullopt);
    for (const auto& c : cases) {
        BoltSchedule schedule = ComputeBoltSchedule(pd, c.settings);
        const PredictedOutflow predicted = PredictOutflow(schedule, network, 1.0 / 16.0, true);
        EXPECT_TRUE(predicted.Solved);
        EXPECT_LT(predicted.LargestPercent, c.below) << c.name;
        // The calculation stops adjusting within 1 %: its lip leaves some.
        EXPECT_GT(predicted.TargetsLargestPercent, 0.25) << c.name;
        EXPECT_LE(predicted.ForwardRuns, 14) << c.name;
        // The prediction is the classic network's at the solved turns.
        const std::vector<double> lip =
            LipAtSegments(schedule, OpeningsAfterTurns(schedule, TurnsOf(schedule)));
        const std::vector<double> classic = ClassicDeviationPercent(pd, lip);
        for (std::size_t k = 0; k < classic.size(); ++k)
            EXPECT_NEAR(predicted.DeviationPercent[k], classic[k], 1e-7) << c.name << ", " << k + 1;
        // The rows hold the solved turns: each target is the opening they give.
        for (const BoltRow& row : schedule.Rows) {
            EXPECT_NEAR(row.Degrees, 360.0 * row.Turns, 1e-9);
            EXPECT_NEAR(row.AdvanceMm, row.Turns * schedule.GapPerTurnMm, 1e-15);
        }
    }
}

}  // namespace
}  // namespace corvalith
