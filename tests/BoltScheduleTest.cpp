#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "lip/BoltFiles.h"
#include "lip/BoltSchedule.h"
#include "solver/Accuracy.h"
#include "solver/ForwardNetwork.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/Stages.h"
#include "tests/CalculationFixture.h"

namespace corvalith {
namespace {

// The default die after its calculation: adjusted openings in LipOpening.
const ProblemData& DefaultAdjusted() {
    static const ProblemData pd = Calculate(DefaultInput()).pd;
    return pd;
}

// One bolt at every segment middle: pitch = segment width.
BoltSettings BoltsAtMiddles(const ProblemData& pd) {
    BoltSettings s;
    s.PitchMm = pd.SegmentWidth * 10.0;
    s.FirstMm = pd.Position[1] * 10.0;
    return s;
}

TEST(BoltScheduleTest, BoltsAtTheMiddlesTurnByTheirSegmentsChange) {
    const ProblemData& pd = DefaultAdjusted();
    BoltSettings s = BoltsAtMiddles(pd);
    s.LeadMm = 0.5;
    s.Transmission = 0.8;
    const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
    ASSERT_EQ(schedule.Rows.size(), 20u);
    for (std::size_t i = 1; i <= 20; ++i) {
        const BoltRow& row = schedule.Rows[i - 1];
        const double expected =
            (pd.LipOpening[i] * 10.0 - pd.InitialLipHeight * 10.0) / (0.8 * 0.5);
        EXPECT_NEAR(row.Turns, expected, 1e-12) << "bolt " << i;
        EXPECT_NEAR(row.Degrees, 360.0 * expected, 1e-9);
        EXPECT_EQ(row.Direction, std::fabs(expected) < 1.0 / 16.0 ? TurnDirection::Leave
                                 : expected > 0.0                 ? TurnDirection::Out
                                                                  : TurnDirection::In);
    }
}

TEST(BoltScheduleTest, UniformCurrentShiftAndHalfTransmission) {
    const ProblemData& pd = DefaultAdjusted();
    BoltSettings s;  // 25.4 mm pitch from 12.7 mm, 0.5 mm per revolution
    const BoltSchedule base = ComputeBoltSchedule(pd, s);
    ASSERT_EQ(base.Rows.size(), 13u);

    BoltSettings shifted = s;
    shifted.CurrentMm.assign(13, pd.InitialLipHeight * 10.0 + 0.05);
    const BoltSchedule higher = ComputeBoltSchedule(pd, shifted);
    BoltSettings half = s;
    half.Transmission = 0.5;
    const BoltSchedule halved = ComputeBoltSchedule(pd, half);
    for (std::size_t j = 0; j < 13; ++j) {
        EXPECT_NEAR(higher.Rows[j].Turns - base.Rows[j].Turns, -0.05 / 0.5, 1e-12);
        EXPECT_NEAR(halved.Rows[j].Turns, 2.0 * base.Rows[j].Turns, 1e-12);
    }
}

TEST(BoltScheduleTest, CoupledAdvancesReachEveryTargetExactly) {
    const ProblemData& pd = DefaultAdjusted();
    const struct {
        const char* name;
        std::vector<double> ratios;
    } cases[] = {{"first neighbour", {0.3}},
                 {"three neighbours", {0.3, 0.1, 0.05}},
                 {"negative second", {0.35, -0.05}}};
    for (const auto& c : cases) {
        BoltSettings s;
        s.Influence = NeighbourInfluence(13, c.ratios);
        const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
        ASSERT_TRUE(schedule.Condition) << c.name;
        for (std::size_t i = 0; i < 13; ++i) {
            double predicted = schedule.Rows[i].CurrentMm;
            for (std::size_t j = 0; j < 13; ++j)
                predicted += s.Influence[i][j] * schedule.Rows[j].AdvanceMm;
            EXPECT_NEAR(predicted, schedule.Rows[i].TargetMm, 1e-13)
                << c.name << ", bolt " << i + 1;
        }
    }
}

TEST(BoltScheduleTest, NeighbourZeroIsTheUncoupledSchedule) {
    const ProblemData& pd = DefaultAdjusted();
    const BoltSchedule uncoupled = ComputeBoltSchedule(pd, BoltSettings{});
    BoltSettings s;
    s.Influence = NeighbourInfluence(13, {0.0});
    const BoltSchedule zero = ComputeBoltSchedule(pd, s);
    EXPECT_DOUBLE_EQ(zero.Condition.value_or(0.0), 1.0);
    for (std::size_t j = 0; j < 13; ++j)
        EXPECT_DOUBLE_EQ(zero.Rows[j].Turns, uncoupled.Rows[j].Turns);
}

TEST(BoltScheduleTest, InfluenceThatCannotBeSolvedIsRefused) {
    Matrix twoAlike = NeighbourInfluence(4, {0.2});
    twoAlike[3] = twoAlike[2];
    twoAlike[3][3] = twoAlike[2][3];
    twoAlike[2][2] = twoAlike[3][2];
    Matrix zeroDiagonal = NeighbourInfluence(4, {0.2});
    zeroDiagonal[1][1] = 0.0;
    const struct {
        const char* name;
        Matrix influence;
        std::size_t bolts;
        const char* says;
    } cases[] = {
        {"all ones", NeighbourInfluence(4, {1.0, 1.0, 1.0}), 4, "singular"},
        {"two rows alike", twoAlike, 4, "singular"},
        // A first neighbour of 0.5 over 160 bolts: the zigzag is nearly out of reach.
        {"ill-conditioned", NeighbourInfluence(160, {0.5}), 160, "above the bound of 1000"},
        {"wrong size", NeighbourInfluence(3, {0.2}), 4, "3 rows for 4 bolts"},
        {"zero diagonal", zeroDiagonal, 4, "diagonal is 0 at bolt 2"},
        // Bolt 2 moves bolts 1, 3, 4 and 5 by 0.4 + 0.4 + 0.15 + 0.05: as much as itself.
        {"not dominant", NeighbourInfluence(13, {0.4, 0.15, 0.05}), 13,
         "not diagonally dominant at bolt 2 (1 at itself against 1 at the other bolts"},
        // Well conditioned (35) yet a zigzag: refused all the same.
        {"first neighbour 0.6", NeighbourInfluence(13, {0.6}), 13,
         "not diagonally dominant at bolt 2 (1 at itself against 1.2"},
        {"first neighbour 0.5", NeighbourInfluence(13, {0.5}), 13,
         "not diagonally dominant at bolt 2"},
        // Subnormal: the condition number is 1, the advance beyond a double (found by fuzzing).
        {"figures too small", Matrix{{1.077777712e-321}}, 1, "too small to solve"},
    };
    for (const auto& c : cases) {
        try {
            SolveInfluence(c.influence, std::vector<double>(c.bolts, 0.1), "--test");
            ADD_FAILURE() << c.name << " was solved";
        } catch (const BoltInputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("--test: ", 0), 0u) << e.what();
        }
    }
}

TEST(BoltScheduleTest, InterpolationHoldsEndsAndTheCubicNeverOvershoots) {
    const std::vector<double> xs{0.0, 1.0, 2.0, 3.0, 4.0};
    const std::vector<double> ys{0.0, 1.0, 1.0, 3.0, 3.1};
    std::vector<double> at;
    for (int k = -10; k <= 50; ++k) at.push_back(0.1 * k);
    for (const auto how : {LipInterpolation::Linear, LipInterpolation::MonotoneCubic}) {
        const auto v = InterpolateLip(xs, ys, at, how);
        for (std::size_t k = 0; k < at.size(); ++k) {
            const double x = at[k];
            if (x <= 0.0) {
                EXPECT_EQ(v[k], 0.0);
            }
            if (x >= 4.0) {
                EXPECT_EQ(v[k], 3.1);
            }
            if (k > 0) {
                EXPECT_GE(v[k], v[k - 1] - 1e-15) << "not monotone at " << x;
            }
            // The flat piece stays flat.
            if (x >= 1.0 && x <= 2.0) {
                EXPECT_NEAR(v[k], 1.0, 1e-15) << x;
            }
        }
        const auto atPoints = InterpolateLip(xs, ys, xs, how);
        for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_EQ(atPoints[k], ys[k]);
    }
    // The cubic is smooth where the data bend: it differs from the chord.
    const auto cubic = InterpolateLip(xs, ys, {2.5}, LipInterpolation::MonotoneCubic);
    EXPECT_LT(cubic[0], 2.0);
}

TEST(BoltScheduleTest, BoltsWithinTheDieOnly) {
    EXPECT_EQ(BoltPositions(12.7, 25.4, 325.0).size(), 13u);
    EXPECT_EQ(BoltPositions(0.0, 32.5, 325.0).size(), 11u);  // both ends included
    EXPECT_THROW(BoltPositions(330.0, 25.4, 325.0), BoltInputError);
    EXPECT_THROW(BoltPositions(0.0, 0.1, 325.0), BoltInputError);  // more than MaxBolts
}

// d FlowDeviation[k] / d LipOpening[segment] from two forward calculations.
std::vector<double> DeviationSlope(const ProblemData& adjusted, std::size_t segment, double step) {
    std::vector<double> lip(adjusted.LipOpening.begin() + 1,
                            adjusted.LipOpening.begin() + 1 + adjusted.DivisionCount);
    std::vector<double> slope(lip.size());
    std::vector<double> up = lip;
    std::vector<double> down = lip;
    up[segment - 1] += step;
    down[segment - 1] -= step;
    ProblemData a = adjusted;
    ProblemData b = adjusted;
    EXPECT_TRUE(SolveForwardNetwork(a, {{}, {}, up}, 1e-12, 1000000).Settled);
    EXPECT_TRUE(SolveForwardNetwork(b, {{}, {}, down}, 1e-12, 1000000).Settled);
    for (std::size_t k = 0; k < lip.size(); ++k)
        slope[k] = (a.FlowDeviation[k + 1] - b.FlowDeviation[k + 1]) / (2.0 * step);
    return slope;
}

TEST(BoltScheduleTest, SensitivityBalancesAndPeaksAtTheBolt) {
    const ProblemData& pd = DefaultAdjusted();
    BoltSettings s;
    s.Influence = NeighbourInfluence(13, {0.3});
    const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
    const Matrix sensitivity = OutflowSensitivity(pd, schedule);
    ASSERT_EQ(sensitivity.size(), 13u);
    for (std::size_t j = 0; j < 13; ++j) {
        const auto& column = sensitivity[j];
        double sum = 0.0;
        double scale = 0.0;
        for (const double v : column) {
            sum += v;
            scale = std::max(scale, std::fabs(v));
        }
        EXPECT_LT(std::fabs(sum), 1e-9 * scale) << "bolt " << j + 1;
        // The largest gain is at one of the two segments whose middles
        // bracket the bolt: the ones it pushes.
        const auto largest = static_cast<std::size_t>(
            std::max_element(column.begin(), column.end()) - column.begin());
        const double x = schedule.Rows[j].XMm;
        const auto& middles = schedule.MiddleMm;
        const auto after = static_cast<std::size_t>(
            std::lower_bound(middles.begin(), middles.end(), x) - middles.begin());
        const std::size_t before = after == 0 ? 0 : after - 1;
        EXPECT_TRUE(largest == before || largest == std::min(after, middles.size() - 1))
            << "bolt " << j + 1 << " at " << x << " mm: largest gain at segment " << largest + 1;
        EXPECT_GT(column[largest], 0.0);
        // Beyond its neighbours' reach the lip does not move: those segments lose.
        for (std::size_t k = 0; k < middles.size(); ++k) {
            if (std::fabs(middles[k] - x) >= 2.0 * s.PitchMm) {
                EXPECT_LT(column[k], 0.0) << "bolt " << j + 1 << ", segment " << k + 1;
            }
        }
    }
}

TEST(BoltScheduleTest, SensitivityColumnAgreesWithTwoForwardCalculations) {
    const ProblemData& pd = DefaultAdjusted();
    BoltSettings s = BoltsAtMiddles(pd);
    s.Transmission = 0.6;
    const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
    const Matrix sensitivity = OutflowSensitivity(pd, schedule);
    // A turn of the bolt at segment 7 opens segment 7 alone, by 0.6 * 0.5 mm.
    for (const std::size_t segment : {1u, 7u, 20u}) {
        const std::vector<double> slope = DeviationSlope(pd, segment, 3e-4);
        for (std::size_t k = 0; k < 20; ++k) {
            const double expected = 100.0 * slope[k] * 0.03;  // per turn: 0.03 cm
            EXPECT_NEAR(sensitivity[segment - 1][k], expected, 2e-4 * std::fabs(expected) + 1e-7)
                << "segment " << segment << ", row " << k + 1;
        }
    }
}

// Wide manifold, equal slits: every segment sees the inlet pressure, so its
// share follows its series conductance alone, (G1^-n + G2^-n + G3^-n)^(-1/n)
// with the lip's G3 ~ h^(2 + 1/n): d share_k / d h_j = (delta_kj - 1/N) *
// (G3^-n / sum G^-n) * (2 + 1/n) / h.
TEST(BoltScheduleTest, SensitivityOfAWideManifoldDieIsTheSeriesConductanceLaw) {
    const CalculationRun run =
        Calculate(InputWith({{6, "8.0"}, {10, "30.0"}, {11, "30.0"}, {12, "10"}}));
    ASSERT_EQ(run.result.Outcome, CalculationOutcome::Finished) << run.errorText;
    const ProblemData& pd = run.pd;
    const BoltSchedule schedule = ComputeBoltSchedule(pd, BoltsAtMiddles(pd));
    const Matrix sensitivity = OutflowSensitivity(pd, schedule);

    const double n = pd.FlowIndex;
    const auto resistance = [&](double height, double length) {
        return std::pow(height * height * std::pow(height / (2.0 * length), 1.0 / n), -n);
    };
    const double h = pd.LipOpening[1];
    const double lip = resistance(h, pd.LipLength);
    const double share =
        lip / (resistance(pd.Slit1Height, 8.0) + resistance(pd.Slit2Height, 4.0) + lip);
    const double perTurnCm = 0.05;  // 0.5 mm lead, transmission 1
    for (std::size_t j = 0; j < 10; ++j) {
        EXPECT_NEAR(pd.LipOpening[j + 1], h, 1e-12);  // no adjustment was needed
        for (std::size_t k = 0; k < 10; ++k) {
            const double expected =
                100.0 * ((j == k ? 1.0 : 0.0) - 0.1) * share * (2.0 + 1.0 / n) / h * perTurnCm;
            EXPECT_NEAR(sensitivity[j][k], expected, 1e-3 * std::fabs(expected))
                << "bolt " << j + 1 << ", segment " << k + 1;
        }
    }
}

TEST(BoltFilesTest, CurrentOpeningsFromAGaugeOrAnEarlierSchedule) {
    const struct {
        const char* name;
        const char* text;
    } accepted[] = {
        {"plain", "2,2.41\n1,2.40\n3,2.39\n"},
        {"header, CR LF, blank line",
         "\xEF\xBB\xBF"
         "bolt,opening_mm\r\n1,2.40\r\n\r\n2,2.41\r\n3,2.39"},
        {"earlier schedule",
         "bolt,x_mm,current_mm,target_mm,change_um,turns,degrees\n"
         "1,12.7,2.5,2.40,1,1,1\n2,38.1,2.5,2.41,1,1,1\n3,63.5,2.5,2.39,1,1,1\n"},
    };
    for (const auto& c : accepted) {
        const auto openings = OpeningsByBolt(ReadCurrentOpenings(c.text), 3);
        EXPECT_EQ(openings, (std::vector<double>{2.40, 2.41, 2.39})) << c.name;
    }
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } refused[] = {
        {"duplicate", "1,2.4\n2,2.4\n\n1,2.5\n", "line 4: bolt 1 again (first on line 1)"},
        {"missing", "1,2.4\n3,2.4\n", "no opening for bolt 2"},
        {"extra", "1,2.4\n2,2.4\n3,2.4\n4,2.4\n", "bolt 4 is not on the die"},
        {"not a number", "1,2.4\n2,abc\n", "line 2: opening 'abc'"},
        {"zero opening", "1,0\n", "line 1: opening '0' is not a positive"},
        {"bolt 0", "0,2.4\n", "line 1: bolt '0'"},
        {"three fields", "1,2.4,7\n", "line 1: 3 fields, expected 2"},
        {"unknown header", "number,gap\n1,2.4\n", "line 1: a header must name"},
        {"empty", "\n\n", "holds no openings"},
    };
    for (const auto& c : refused) {
        try {
            OpeningsByBolt(ReadCurrentOpenings(c.text), 3);
            ADD_FAILURE() << c.name << " was read";
        } catch (const BoltInputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(BoltFilesTest, InfluenceMatrixRows) {
    EXPECT_EQ(ReadInfluenceMatrix("1, 0.3\n0.25 ,1\n"), (Matrix{{1.0, 0.3}, {0.25, 1.0}}));
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } refused[] = {
        {"ragged", "1,0.3\n0.3\n", "line 2: 1 figures, the first row has 2"},
        {"word", "1,x\n", "line 1, figure 2: 'x' is not a number"},
        {"infinite", "1,inf\n", "'inf' is not a number"},
        {"too large", "1,50\n", "is no gap ratio"},
        {"empty", "", "no influence figures"},
    };
    for (const auto& c : refused) {
        try {
            ReadInfluenceMatrix(c.text);
            ADD_FAILURE() << c.name << " was read";
        } catch (const BoltInputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// The default die with a Cross melt after the melt's calculation: the
// adjusted openings in LipOpening.
ProblemData CrossAdjusted(const Melt& melt) {
    ProblemData pd;
    ReadInputFields(DefaultFieldTexts('.'), 1, '.', pd);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    const MeltNetwork first = SolveMeltNetwork(pd, melt, ConvergedTolerance, 100);
    EXPECT_TRUE(first.Settled);
    const AdjustedMeltNetwork adjusted =
        AdjustMeltNetwork(pd, melt, first, ConvergedTolerance, 100, 100);
    EXPECT_TRUE(adjusted.Finished) << adjusted.Problem;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i)
        pd.LipOpening[i] = adjusted.LipOpening[i - 1];
    return pd;
}

// The sensitivity column of a Cross melt is the slope of two melt network
// runs, one with the segment's lip opened and one with it closed.
TEST(BoltScheduleTest, CrossMeltSensitivityColumnAgreesWithTwoMeltNetworkRuns) {
    const Melt melt = CrossMelt{5000.0, 3.0e4, 0.3};
    const ProblemData pd = CrossAdjusted(melt);
    BoltSettings s = BoltsAtMiddles(pd);
    s.Transmission = 0.6;
    const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
    const Matrix sensitivity = OutflowSensitivity(pd, schedule, melt);
    // A turn of the bolt at a segment's middle opens that segment alone, by 0.6 * 0.5 mm.
    const double step = 3e-4;
    for (const std::size_t segment : {1u, 7u, 20u}) {
        std::vector<double> up(pd.LipOpening.begin() + 1, pd.LipOpening.begin() + 21);
        std::vector<double> down = up;
        up[segment - 1] += step;
        down[segment - 1] -= step;
        const MeltNetwork opened = SolveMeltNetwork(pd, melt, 1e-12, 100, up);
        const MeltNetwork closed = SolveMeltNetwork(pd, melt, 1e-12, 100, down);
        ASSERT_TRUE(opened.Settled && closed.Settled);
        for (std::size_t k = 0; k < 20; ++k) {
            const double expected =
                100.0 * (opened.Deviation[k] - closed.Deviation[k]) / (2.0 * step) * 0.03;
            EXPECT_NEAR(sensitivity[segment - 1][k], expected, 1e-4 * std::fabs(expected) + 1e-7)
                << "segment " << segment << ", row " << k + 1;
        }
    }
}

}  // namespace
}  // namespace corvalith
