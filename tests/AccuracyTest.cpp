/*
 * Checks the solver's pressure network against a die whose flow has a closed formula, and pins how
 * far the default die's ordinary result lies from the converged one. Both tests run Calculate
 * first and hand its states to MeasureAccuracy, which supplies the converged figures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "solver/Accuracy.h"
#include "tests/CalculationFixture.h"

namespace corvalith {
namespace {

// A Newtonian melt in a manifold of constant radius R, closed at the far
// end, feeding slits of constant lengths: the outflow per width follows
// cosh(λ(L − x)) with λ² = 8 / (π R⁴ Σ 12 Lᵢ / Hᵢ³).
struct AnalyticDie {
    double length = 32.5;
    double radius = 1.0;
    double heights[3] = {0.40, 0.20, 0.24};
    double lengths[3] = {8.0, 4.0, 1.0};

    CalculationInput Input(int divisions) const {
        CalculationInput input = InputWith({{16, "1"}});
        const auto text = [](double v) { return std::to_string(v); };
        input.Fields[0] = text(length);
        input.Fields[1] = text(heights[0]);
        input.Fields[2] = text(heights[1]);
        input.Fields[3] = text(heights[2]);
        // Inlet and end get the same text, since the formula holds only for constant slit lengths
        // and a constant radius.
        input.Fields[4] = input.Fields[5] = text(lengths[0]);
        input.Fields[6] = input.Fields[7] = text(lengths[1]);
        input.Fields[8] = text(lengths[2]);
        input.Fields[9] = input.Fields[10] = text(radius);
        input.Fields[11] = std::to_string(divisions);
        return input;
    }

    // The three slits act in series, so their resistances add: 1500 + 6000 + 868 = 8368 for the
    // values above, which gives λ of about 0.01745.
    double Lambda() const {
        double resistance = 0.0;
        for (int i = 0; i < 3; ++i) resistance += 12.0 * lengths[i] / std::pow(heights[i], 3);
        return std::sqrt(8.0 / (M_PI * std::pow(radius, 4) * resistance));
    }

    // The deviation of the outflow averaged over segment i from the mean.
    double SegmentDeviation(int i, int divisions) const {
        const double lambda = Lambda();
        const double dx = length / divisions;
        // Antiderivative of cosh(λ(L − x)). Averages over whole segments are compared because the
        // network has one outflow per segment, and the unknown amplitude cancels in segment /
        // mean.
        const auto integral = [&](double x) { return -std::sinh(lambda * (length - x)) / lambda; };
        const double segment = (integral(i * dx) - integral((i - 1) * dx)) / dx;
        const double mean = (integral(length) - integral(0.0)) / length;
        return segment / mean - 1.0;
    }
};

double LargestDeviationError(int divisions) {
    const AnalyticDie die;
    const CalculationInput input = die.Input(divisions);
    const CalculationRun report = Calculate(input);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(report.result.Outcome, CalculationOutcome::Finished) << report.errorText;
    const AccuracyReport accuracy = MeasureAccuracy(input, report.first, report.pd);
    EXPECT_EQ(accuracy.Converged.Outcome, CalculationOutcome::Finished);
    double largest = 0.0;
    for (int i = 1; i <= divisions; ++i) {
        const double converged = accuracy.ConvergedFirst.FlowDeviation[static_cast<std::size_t>(i)];
        largest = std::max(largest, std::fabs(converged - die.SegmentDeviation(i, divisions)));
    }
    return largest;
}

TEST(AccuracyTest, ConvergedNetworkMatchesTheAnalyticNewtonianDie) {
    const double twenty = LargestDeviationError(20);
    const double hundred = LargestDeviationError(100);
    std::ostringstream measured;
    measured << twenty << " at 20 divisions, " << hundred << " at 100";
    RecordProperty("largest_deviation_error", measured.str());
    // The limits differ by a factor of 25 = (100 / 20)², the gain to expect when the error shrinks
    // with the square of the segment width.
    EXPECT_LT(twenty, 5e-5);
    EXPECT_LT(hundred, 2e-6);
}

TEST(AccuracyTest, ReportsHowFarTheDefaultDieIsFromItsConvergedNetwork) {
    const CalculationInput input = DefaultInput();
    const CalculationRun report = Calculate(input);
    const AccuracyReport accuracy = MeasureAccuracy(input, report.first, report.pd);
    // Stops the test here on failure, as the figures below mean nothing without a finished
    // converged run.
    ASSERT_EQ(accuracy.Converged.Outcome, CalculationOutcome::Finished);
    // Exact sweep counts: a change to the sweep or its settling test can fail here even while the
    // figures below stay within their bands.
    EXPECT_EQ(accuracy.Converged.SweepsPerSettlement, (std::vector<int>{70, 58}));
    EXPECT_NEAR(accuracy.Deviation.Difference * 100, 1.03, 0.005);
    EXPECT_EQ(accuracy.Deviation.Segment, 20);
    EXPECT_NEAR(accuracy.LipOpening.Difference * 1e4, 56, 0.5);
    EXPECT_NEAR(accuracy.RetentionTime.Difference, 0.19, 0.005);
    // The tighter tolerance changes the figures, not the report's inputs.
    EXPECT_EQ(accuracy.ConvergedFinal.InletPressure, report.pd.InletPressure);
}

}  // namespace
}  // namespace corvalith
