/*
 * Takes one calculation from field texts to the finished report. Run calls the stages in a fixed
 * order on the caller's ProblemData, where each stage finds what the earlier ones left, and writes
 * a report section as soon as its values are there. Between the uniform model and the final
 * results, IterateAndAdjust alternates settling and adjusting until the outflows are even enough.
 * Counts, outcome and summaries gather in result_, which is returned on success and on a reported
 * stop alike.
 */
#include "solver/Calculation.h"

#include <algorithm>

#include "report/PressureDistribution.h"
#include "report/ReportSections.h"

namespace corvalith {

// The texts stand in the order of FieldLabels, and ReadInputFields picks them by index, so the
// three orders must change together.
FieldTexts DefaultFieldTexts(char decimalSeparator) {
    FieldTexts fields = {"32.5", "0.40", "0.20", "0.24", "8.0",  "3.0",    "4.0",  "4.0",
                         "1.0",  "2.0",  "1.0",  "20",   "9.26", "1372.9", "56.8", "0.407"};
    for (auto& text : fields) std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return fields;
}

namespace {

// Holds references to everything but the result, so it must not outlive the arguments of
// RunCalculation, which uses it as a temporary.
class Calculation {
public:
    Calculation(const CalculationInput& input, ProblemData& pd, MessageSink& messages,
                ReportStore& store, const CalculationOptions& options)
        : input_(input), pd_(pd), messages_(messages), store_(store), options_(options) {}

    CalculationResult Run() {
        const InputCheck check =
            ReadInputFields(input_.Fields, input_.ViscosityUnitIndex, sep(), pd_);
        if (check != InputCheck::Accepted)
            return Stop(CalculationOutcome::InputRefused, InputCheckMessage(check));
        pd_.ResultFileName = input_.ResultFileName;
        if (!WriteInputSection(pd_, unit(), sep(), store_)) return ReportFailed();

        DeriveConstants(pd_);
        DiscretiseDie(pd_);
        BuildUniformFlowModel(pd_);
        // Stop has already shown the message and set the outcome.
        if (!IterateAndAdjust()) return result_;

        ComputeLipOpenings(pd_);
        ComputeAdjustedFlows(pd_);
        ComputeMidFlows(pd_);
        ComputeRetentionTimes(pd_);
        if (!WriteResultsAfter(pd_, unit(), sep(), store_)) return ReportFailed();
        result_.SummaryAfter = ResultsAfterSummary(pd_, unit(), sep());
        if (!WritePressureTable()) return ReportFailed();
        return result_;
    }

private:
    char sep() const { return input_.DecimalSeparator; }
    int unit() const { return input_.ViscosityUnitIndex; }

    // The outcome is Finished from the start, so an early end has to pass through here or it would
    // be taken for success.
    CalculationResult& Stop(CalculationOutcome outcome, const std::string& message) {
        messages_.ShowMessage(message);
        result_.Outcome = outcome;
        return result_;
    }
    CalculationResult& ReportFailed() {
        return Stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
    }

    // Serves both the first settlement and the end; the second call computes the pressures anew
    // from the adjusted state in the same ProblemData.
    bool WritePressureTable() {
        ComputePressureDistribution(pd_);
        pd_.PressureInMPa = unit() == UnitPaSec;
        return WritePressureDistribution(pd_, pd_.PressureInMPa, sep(), store_);
    }

    // Sweeps to settlement, records the first settlement, and adjusts until
    // every segment is within 1 %. False when the calculation stopped.
    bool IterateAndAdjust() {
        // Cleared here and set by RecordFirstSettlement, so the results before adjustment are
        // written once, however many settlements follow.
        pd_.BeforeResultsWritten = false;
        for (;;) {
            if (!Settle()) {
                Stop(CalculationOutcome::NotConverging, NotConvergingMessage);
                return false;
            }
            MeasureDeviations(pd_);
            if (!pd_.BeforeResultsWritten && !RecordFirstSettlement()) {
                ReportFailed();
                return false;
            }
            if (AllSegmentsUniform(pd_)) return true;
            // Tested after measuring and before adjusting: a limit of 100 passes allows 101
            // settlements, the last of them still checked for uniformity.
            if (result_.AdjustmentPasses == options_.MaxAdjustmentPasses) {
                Stop(CalculationOutcome::NotConverging, NotConvergingMessage);
                return false;
            }
            // The new conductances no longer match the settled pressures, so the loop goes back to
            // sweeping.
            AdjustSeriesConductances(pd_);
            ++result_.AdjustmentPasses;
        }
    }

    // The results before adjustment and their pressure distribution.
    bool RecordFirstSettlement() {
        result_.FirstSettlementSweeps = result_.Sweeps;
        if (!WriteResultsBefore(pd_, unit(), sep(), store_)) return false;
        result_.SummaryBefore = ResultsBeforeSummary(pd_, unit(), sep());
        if (!WritePressureTable()) return false;
        pd_.BeforeResultsWritten = true;
        // Copied after the pressure table is computed and before the first adjustment; later
        // passes change pd_ but not this copy.
        if (options_.FirstSettlement != nullptr) *options_.FirstSettlement = pd_;
        return true;
    }

    // The sweep count runs on over the whole calculation, so MaxSweeps limits all settlements
    // together, not each one. Settling at sweep 120 and, after an adjustment, at sweep 150 records
    // 120 and 30.
    bool Settle() {
        const int start = result_.Sweeps;
        while (result_.Sweeps < options_.MaxSweeps) {
            ++result_.Sweeps;
            if (SweepReducedPressures(pd_, options_.SettlementTolerance, result_.Sweeps)) {
                result_.SweepsPerSettlement.push_back(result_.Sweeps - start);
                return true;
            }
        }
        return false;
    }

    const CalculationInput& input_;
    ProblemData& pd_;
    MessageSink& messages_;
    ReportStore& store_;
    const CalculationOptions& options_;
    CalculationResult result_;
};

}  // namespace

CalculationResult RunCalculation(const CalculationInput& input, ProblemData& pd,
                                 MessageSink& messages, ReportStore& store,
                                 const CalculationOptions& options) {
    return Calculation(input, pd, messages, store, options).Run();
}

}  // namespace corvalith
