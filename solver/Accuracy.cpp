/*
 * Repeats a calculation with a far tighter settlement tolerance and tells how far the given
 * results lie from it. The rerun keeps its state in the returned report, drops its messages and
 * writes its report text to memory. RunCalculation fills ConvergedFirst through the options
 * pointer, so flow deviations are compared at the first settlement, lip openings and retention
 * times at the end.
 */
#include "solver/Accuracy.h"

#include <cmath>
#include <string>

namespace corvalith {

namespace {

class SilentMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& /*text*/) override {}
};

LargestDifference Largest(const SegmentArray& report, const SegmentArray& converged, int count) {
    LargestDifference largest;
    for (int i = 1; i <= count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double difference = std::fabs(report[k] - converged[k]);
        // The test for segment 0 lets segment 1 count even when its difference is 0.0; on a tie
        // the lower segment stays.
        if (difference > largest.Difference || largest.Segment == 0) {
            largest = {difference, i};
        }
    }
    return largest;
}

}  // namespace

AccuracyReport MeasureAccuracy(const CalculationInput& input, const ProblemData& first,
                               const ProblemData& final) {
    AccuracyReport accuracy;
    CalculationOptions options;
    options.SettlementTolerance = ConvergedTolerance;
    options.MaxSweeps = ConvergedMaxSweeps;
    options.MaxAdjustmentPasses = ConvergedMaxAdjustmentPasses;
    options.FirstSettlement = &accuracy.ConvergedFirst;
    SilentMessages messages;
    MemoryReportStore store;
    accuracy.Converged = RunCalculation(input, accuracy.ConvergedFinal, messages, store, options);
    // The differences then stay at 0.0 with segment 0, which means not compared rather than equal.
    if (accuracy.Converged.Outcome != CalculationOutcome::Finished) return accuracy;
    const int n = final.DivisionCount;
    accuracy.Deviation = Largest(first.FlowDeviation, accuracy.ConvergedFirst.FlowDeviation, n);
    accuracy.LipOpening = Largest(final.LipOpening, accuracy.ConvergedFinal.LipOpening, n);
    accuracy.RetentionTime = Largest(final.RetentionTime, accuracy.ConvergedFinal.RetentionTime, n);
    return accuracy;
}

}  // namespace corvalith
