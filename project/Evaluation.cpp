#include "project/Evaluation.h"

#include <charconv>

#include "report/Chars.h"
#include "report/PressureDistribution.h"
#include "report/ReportStore.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"
#include "solver/ForwardNetwork.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/Stages.h"

namespace corvalith {

namespace {

constexpr int PaSecondIndex = 1;

std::string ShortestText(double value) {
    char buffer[64];
    const auto end = ShortestChars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

class RememberedMessage final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { Text = text; }
    std::string Text;
};

void EvaluateTapers(const Project& project, Evaluation& result) {
    CalculationInput input;
    input.Fields = ProjectFieldTexts(project);
    input.ViscosityUnitIndex = PaSecondIndex;
    CalculationOptions options;
    options.FirstSettlement = &result.Before;
    RememberedMessage message;
    MemoryReportStore store;
    const CalculationResult run = RunCalculation(input, result.After, message, store, options);
    result.AdjustmentPasses = run.AdjustmentPasses;
    if (run.Outcome != CalculationOutcome::Finished) result.Problem = message.Text;
}

void EvaluateProfiles(const Project& project, const ProblemData& inputs, Evaluation& result) {
    const CalculationOptions defaults;
    result.After = inputs;
    const NetworkSolution first = SolveForwardNetwork(
        result.After, project.Profiles, defaults.SettlementTolerance, defaults.MaxSweeps);
    if (!first.Settled) {
        result.Problem = NotConvergingMessage;
        return;
    }
    ComputePressureDistribution(result.After);
    result.Before = result.After;
    const AdjustedNetwork adjusted =
        AdjustForwardNetwork(result.After, defaults.SettlementTolerance, defaults.MaxSweeps,
                             defaults.MaxAdjustmentPasses);
    result.AdjustmentPasses = adjusted.Passes;
    if (!adjusted.Finished) result.Problem = NotConvergingMessage;
}

// As the calculation of such a melt runs: converged, then the lips adjusted.
void EvaluateMelt(const Project& project, const Melt& melt, const ProblemData& inputs,
                  Evaluation& result) {
    constexpr int NewtonSteps = 100;
    ProblemData& pd = result.After;
    pd = inputs;
    DeriveConstants(pd);
    DiscretiseDie(pd);
    ApplySegmentProfiles(project.Profiles, pd);
    const std::vector<double> initial =
        project.Profiles.LipOpening.empty()
            ? std::vector<double>(pd.DivisionCount, pd.InitialLipHeight)
            : project.Profiles.LipOpening;
    const MeltNetwork first = SolveMeltNetwork(pd, melt, ConvergedTolerance, NewtonSteps, initial);
    result.AdjustmentPasses = 0;
    if (!first.Settled || !TakeMeltNetwork(pd, melt, first, initial)) {
        result.Problem = NotConvergingMessage;
        return;
    }
    result.Before = pd;
    result.Converged = pd;
    result.ConvergedSettled = true;
    const AdjustedMeltNetwork adjusted = AdjustMeltNetwork(
        pd, melt, first, ConvergedTolerance, NewtonSteps, ConvergedMaxAdjustmentPasses);
    result.AdjustmentPasses = adjusted.Passes;
    if (!adjusted.Finished || !TakeMeltNetwork(pd, melt, adjusted.Network, adjusted.LipOpening)) {
        result.Problem = adjusted.Problem.empty() ? NotConvergingMessage : adjusted.Problem;
        return;
    }
    ComputeMidFlows(pd);
    ComputeRetentionTimes(pd);
}

}  // namespace

FieldTexts ProjectFieldTexts(const Project& project) {
    return {ShortestText(project.DieLength),         ShortestText(project.Slit1Height),
            ShortestText(project.Slit2Height),       ShortestText(project.InitialLipHeight),
            ShortestText(project.Slit1LengthInlet),  ShortestText(project.Slit1LengthEnd),
            ShortestText(project.Slit2LengthInlet),  ShortestText(project.Slit2LengthEnd),
            ShortestText(project.LipLength),         ShortestText(project.ManifoldRadiusInlet),
            ShortestText(project.ManifoldRadiusEnd), std::to_string(project.DivisionCount),
            ShortestText(project.FlowRate),          ShortestText(project.Melt.Viscosity),
            ShortestText(project.Melt.ShearRate),    ShortestText(project.Melt.FlowIndex)};
}

double PressureMPa(double gfPerCm2) { return gfPerCm2 / 1000.0 * 0.0980665; }

void Evaluate(const Project& project, Evaluation& result) {
    result.Problem.clear();
    result.AdjustmentPasses = 0;
    result.WallShearRates.reset();
    try {
        ProblemData inputs;
        ReadInputFields(ProjectFieldTexts(project), PaSecondIndex, '.', inputs);
        result.Law =
            PowerLawFluid{project.Melt.Viscosity, project.Melt.ShearRate, project.Melt.FlowIndex};
        if (const auto melt = GeneralizedMeltOf(project.Melt)) {
            result.Law = *melt;
            result.ConvergedSettled = false;
            EvaluateMelt(project, *melt, inputs, result);
        } else {
            if (HasProfiles(project)) {
                EvaluateProfiles(project, inputs, result);
            } else {
                EvaluateTapers(project, result);
            }
            result.Converged = inputs;
            result.ConvergedSettled = SolveForwardNetwork(result.Converged, project.Profiles,
                                                          ConvergedTolerance, ConvergedMaxSweeps)
                                          .Settled;
        }
        if (result.Finished()) {
            // A power law by the closed forms, as the command line has it.
            const bool powerLaw = std::holds_alternative<PowerLawFluid>(result.Law);
            result.WallShearRates =
                WallShearRateSpan(result.After, powerLaw ? nullptr : &result.Law);
        }
    } catch (const CalculationError& error) {
        result.Problem = error.BoxText();
    } catch (const std::invalid_argument& error) {
        result.Problem = error.what();
    }
}

std::string EvaluationCsv(const Evaluation& evaluation) {
    const ProblemData& before = evaluation.Before;
    const ProblemData& after = evaluation.After;
    const ProblemData& converged = evaluation.Converged;
    std::string csv =
        "segment,positionCm,deviationPercent,convergedDeviationPercent,lipBeforeCm,lipAfterCm,"
        "manifoldInletSideMPa,manifoldMiddleMPa,slit2EntryMPa,lipEntryMPa,retentionTimeS\n";
    for (std::size_t i = 1; i <= after.DivisionCount; ++i) {
        csv += std::to_string(i);
        for (const double value :
             {after.Position[i], 100.0 * before.FlowDeviation[i],
              100.0 * converged.FlowDeviation[i], before.LipOpening[i], after.LipOpening[i],
              PressureMPa(after.InletSidePressure[i]), PressureMPa(after.MiddlePressure[i]),
              PressureMPa(after.Slit2EntryPressure[i]), PressureMPa(after.LipEntryPressure[i]),
              after.RetentionTime[i]}) {
            csv += "," + ShortestText(value);
        }
        csv += "\n";
    }
    return csv;
}

}  // namespace corvalith
