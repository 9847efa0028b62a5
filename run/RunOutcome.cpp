#include "run/RunOutcome.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include "fluid/ElementLaws.h"
#include "meltnetwork/MeltNetwork.h"
#include "report/ReportSections.h"
#include "run/Plausibility.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"
#include "solver/Stages.h"

namespace corvalith {

namespace {

// The report in memory, and in the front end's store first when there is
// one: memory then holds exactly what reached the file.
class ReportCopy final : public ReportStore {
public:
    explicit ReportCopy(ReportStore* file) : file_(file) {}
    bool WriteSection(const std::string& fileName, std::string_view text, OpenMode mode) override {
        if (file_ != nullptr && !file_->WriteSection(fileName, text, mode)) return false;
        return memory_.WriteSection(fileName, text, mode);
    }
    std::string Text() const { return memory_.Exists() ? memory_.Text() : std::string(); }

private:
    ReportStore* file_;
    MemoryReportStore memory_;
};

int ExitCodeFor(CalculationOutcome outcome) {
    switch (outcome) {
        case CalculationOutcome::Finished: return ExitDone;
        case CalculationOutcome::InputRefused: return ExitInputRefused;
        case CalculationOutcome::ReportNotOpened: return ExitReportFailed;
        case CalculationOutcome::NotConverging: return ExitNotConverging;
    }
    return ExitDone;
}

SegmentTable TableOf(const ProblemData& pd, bool inMPa, bool withRetentionTime) {
    SegmentTable table;
    const auto column = [&](const auto& values, bool pressure = false) {
        std::vector<double> out;
        out.reserve(pd.DivisionCount);
        for (std::size_t i = 1; i <= pd.DivisionCount; ++i)
            out.push_back(pressure ? ReportPressure(values[i], inMPa) : values[i]);
        return out;
    };
    table.Position = column(pd.Position);
    table.LipOpening = column(pd.LipOpening);
    table.Outflow = column(pd.SegmentFlow);
    table.FlowDeviation = column(pd.FlowDeviation);
    if (withRetentionTime) table.RetentionTime = column(pd.RetentionTime);
    table.InletSidePressure = column(pd.InletSidePressure, true);
    table.MiddlePressure = column(pd.MiddlePressure, true);
    table.Slit2EntryPressure = column(pd.Slit2EntryPressure, true);
    table.LipEntryPressure = column(pd.LipEntryPressure, true);
    return table;
}

constexpr int MeltNewtonSteps = 100;

std::string ValueText(double value, char sep) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    std::string s = text;
    for (char& c : s)
        if (c == '.') c = sep;
    return s;
}

}  // namespace

// The input section's lines of a melt that is not a power law: its model,
// material and temperature, then the parameters it is calculated with.
std::vector<InputLineText> MeltInputLines(const FluidSelection& fluid, char sep) {
    std::vector<InputLineText> lines;
    lines.push_back({"Viscosity Model", SelectedModelName(fluid)});
    lines.push_back({"Material", fluid.Material});
    if (fluid.MeltTemperature)
        lines.push_back({"Melt Temperature (C)", ValueText(*fluid.MeltTemperature, sep)});
    if (const auto* wlf = fluid.Entry ? std::get_if<CrossWlfMelt>(&*fluid.Entry) : nullptr) {
        lines.push_back({"WLF D1 (Pa.s)", ValueText(wlf->D1, sep)});
        lines.push_back({"WLF D2 (K)", ValueText(wlf->D2, sep)});
        lines.push_back({"WLF D3 (K/Pa)", ValueText(wlf->D3, sep)});
        lines.push_back({"WLF A1", ValueText(wlf->A1, sep)});
        lines.push_back({"WLF A2 (K)", ValueText(wlf->A2, sep)});
    }
    if (const auto* cross = std::get_if<CrossMelt>(&*fluid.Model)) {
        lines.push_back({"Zero-Shear Viscosity (Pa.s)", ValueText(cross->ZeroShearViscosity, sep)});
        lines.push_back({"Critical Stress (Pa)", ValueText(cross->CriticalStress, sep)});
        lines.push_back({"Flow Index", ValueText(cross->FlowIndex, sep)});
    } else if (const auto* cy = std::get_if<CarreauYasudaMelt>(&*fluid.Model)) {
        lines.push_back({"Zero-Shear Viscosity (Pa.s)", ValueText(cy->ZeroShearViscosity, sep)});
        lines.push_back(
            {"Infinite-Shear Viscosity (Pa.s)", ValueText(cy->InfiniteShearViscosity, sep)});
        lines.push_back({"Relaxation Time (s)", ValueText(cy->RelaxationTime, sep)});
        lines.push_back({"Yasuda Exponent", ValueText(cy->YasudaExponent, sep)});
        lines.push_back({"Flow Index", ValueText(cy->FlowIndex, sep)});
    }
    return lines;
}

bool WriteFirstSettlement(CalculationRecord& record, int unit, char separator, ReportStore& store) {
    ProblemData& pd = record.End;
    const bool inMPa = unit == UnitPaSec;
    if (!WriteResultsBefore(pd, unit, separator, store)) return false;
    record.Result.SummaryBefore = ResultsBeforeSummary(pd, unit, separator);
    pd.PressureInMPa = inMPa;
    if (!WritePressureDistribution(pd, inMPa, separator, store)) return false;
    pd.BeforeResultsWritten = true;
    record.FirstSettlement = pd;
    return true;
}

bool WriteAdjustedEnd(CalculationRecord& record, int unit, char separator, ReportStore& store) {
    ProblemData& pd = record.End;
    ComputeMidFlows(pd);
    ComputeRetentionTimes(pd);
    if (!WriteResultsAfter(pd, unit, separator, store)) return false;
    record.Result.SummaryAfter = ResultsAfterSummary(pd, unit, separator);
    return WritePressureDistribution(pd, unit == UnitPaSec, separator, store);
}

namespace {

// A melt other than a power law: the network converged, then its lips
// adjusted, written in the classic report's sections.
void CalculateMelt(CalculationRecord& record, const InputFields& fields, char separator,
                   const Melt& melt, ReportCopy& store, MessageSink& messages) {
    ProblemData& pd = record.End;
    CalculationResult& result = record.Result;
    const int unit = fields.UnitIndex;
    const auto stop = [&](CalculationOutcome outcome, const std::string& message) {
        messages.ShowMessage(message);
        result.Outcome = outcome;
    };
    record.SettlementTolerance = ConvergedTolerance;
    const InputCheck check = ReadInputFields(fields.Texts, unit, separator, pd);
    if (check != InputCheck::Accepted)
        return stop(CalculationOutcome::InputRefused, InputCheckMessage(check));
    pd.ResultFileName = record.Input.ResultFileName;
    if (!store.WriteSection(
            pd.ResultFileName,
            InputSectionText(pd, MeltInputLines(record.Fluid, separator), separator),
            OpenMode::Create))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    const std::vector<double> initial(pd.DivisionCount, pd.InitialLipHeight);
    const MeltNetwork first = SolveMeltNetwork(pd, melt, ConvergedTolerance, MeltNewtonSteps);
    result.FirstSettlementSweeps = result.Sweeps = first.Iterations;
    result.SweepsPerSettlement.push_back(first.Iterations);
    if (!first.Settled || !TakeMeltNetwork(pd, melt, first, initial))
        return stop(CalculationOutcome::NotConverging, NotConvergingMessage);
    if (!WriteFirstSettlement(record, unit, separator, store))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);

    const AdjustedMeltNetwork adjusted = AdjustMeltNetwork(
        pd, melt, first, ConvergedTolerance, MeltNewtonSteps, ConvergedMaxAdjustmentPasses);
    result.AdjustmentPasses = adjusted.Passes;
    if (!adjusted.Finished || !TakeMeltNetwork(pd, melt, adjusted.Network, adjusted.LipOpening)) {
        stop(CalculationOutcome::NotConverging, NotConvergingMessage);
        if (!adjusted.Problem.empty()) messages.ShowMessage(adjusted.Problem);
        return;
    }
    if (!WriteAdjustedEnd(record, unit, separator, store))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
}

// The fluid options laid over the fields, then the calculation. A fluid
// refused by its checks stops the run before the report is opened. Into
// `run` in place: an outcome holds two whole problem states, too large to move
// about freely.
void Calculate(RunOutcome& run, InputFields fields, char separator, const RunOptions& options,
               ReportStore* reportFile) {
    CollectedMessages messages(run.Messages);
    try {
        ApplyFluidSelection(options.Fluid, fields, separator);
    } catch (const FluidError& e) {
        messages.ShowMessage(e.what());
        run.ExitCode = ExitInputRefused;
        return;
    }
    CalculationRecord& record = run.Record;
    record.Fluid = options.Fluid;
    record.Warnings = FluidWarnings(options.Fluid);
    record.Input.Fields = fields.Texts;
    record.Input.ViscosityUnitIndex = fields.UnitIndex;
    record.Input.DecimalSeparator = separator;
    record.Input.ResultFileName = options.ReportName;
    ReportCopy store(reportFile);
    CalculationOptions calculation;
    calculation.FirstSettlement = &record.FirstSettlement;
    if (options.Converged) {
        calculation.SettlementTolerance = ConvergedTolerance;
        calculation.MaxSweeps = ConvergedMaxSweeps;
        calculation.MaxAdjustmentPasses = ConvergedMaxAdjustmentPasses;
    }
    record.SettlementTolerance = calculation.SettlementTolerance;
    try {
        if (options.Thermal)
            CalculateThermal(record, fields, separator, options.Fluid, *options.Thermal, store,
                             messages);
        else if (options.Fluid.Model)
            CalculateMelt(record, fields, separator, *options.Fluid.Model, store, messages);
        else
            record.Result = RunCalculation(record.Input, record.End, messages, store, calculation);
        run.ExitCode = ExitCodeFor(record.Result.Outcome);
    } catch (const ConversionError& e) {
        messages.ShowMessage(e.BoxText());
        run.ExitCode = ExitInputRefused;
    } catch (const ArithmeticFault& e) {
        messages.ShowMessage(e.BoxText());
        if (!e.Explanation().empty()) messages.ShowMessage(e.Explanation());
        run.ExitCode = ExitArithmeticFault;
    } catch (const ReportWriteError& e) {
        messages.ShowMessage(e.BoxText());
        run.ExitCode = ExitReportFailed;
    }
    run.Report = store.Text();

    const bool inMPa = record.Input.ViscosityUnitIndex == UnitPaSec;
    run.ReachedFirstSettlement = record.FirstSettlement.BeforeResultsWritten;
    if (run.ReachedFirstSettlement) {
        const ProblemData& before = record.FirstSettlement;
        run.PressureUnit = inMPa ? "MPa" : "kgf/cm2";
        run.TotalPressure =
            inMPa ? 98.0665 * before.TotalPressureKgf / 1000.0 : before.TotalPressureKgf;
        run.UniformityBefore = 1.0 - before.DeviationRms;
        run.Before = TableOf(record.FirstSettlement, inMPa, false);
    }
    if (run.ExitCode == ExitDone) {
        run.After = TableOf(record.End, inMPa, true);
        const bool melt = options.Fluid.Model.has_value();
        // A thermal run's melt is at each element's own temperature.
        record.WallShearRates =
            melt && record.Thermal
                ? ThermalWallShearRateSpan(record.End, *options.Fluid.Model,
                                           record.Thermal->End.Shifts)
                : WallShearRateSpan(record.End, melt ? &*options.Fluid.Model : nullptr);
        if (record.WallShearRates) {
            std::string warning = WallShearRateWarning(options.Fluid, *record.WallShearRates);
            if (!warning.empty()) record.Warnings.push_back(std::move(warning));
        }
    }
}

}  // namespace

double ReportPressure(double gfPerCm2, bool inMPa) {
    return inMPa ? gfPerCm2 / 1000.0 * 0.0980665 : gfPerCm2 / 1000.0;
}

RunOutcome CalculateDataText(std::optional<std::string_view> dataText, char separator,
                             const RunOptions& options, ReportStore* reportFile) {
    RunOutcome run;
    InputFields fields = DefaultInputFields(separator);
    PrepareFluidFields(options.Fluid, fields);
    if (dataText) {
        run.Record.DataFile = options.DataFileName;
        CollectedMessages messages(run.Messages);
        if (!ApplyDataLines(DataLinesFromText(*dataText), options.DataFileName, fields, messages)) {
            run.ExitCode = ExitInputRefused;
            return run;
        }
    }
    Calculate(run, std::move(fields), separator, options, reportFile);
    return run;
}

RunOutcome CalculateFields(const FieldTexts& fields, int unitIndex, char separator,
                           const RunOptions& options, ReportStore* reportFile) {
    InputFields given = DefaultInputFields(separator);
    given.Texts = fields;
    given.UnitIndex = unitIndex;
    RunOutcome run;
    Calculate(run, std::move(given), separator, options, reportFile);
    return run;
}

std::string MeltRefusal(const FluidSelection& fluid, MeltUse use) {
    if (!fluid.Model) return {};
    const char* what = use == MeltUse::Accuracy ? "--accuracy" : "";
    const std::string melt =
        fluid.Material.empty() ? std::string("the melt") : "material \"" + fluid.Material + "\"";
    return std::string(what) + ": " + melt + " is a " + SelectedModelName(fluid) + " melt; " +
           what + " takes a power-law melt only";
}

}  // namespace corvalith
