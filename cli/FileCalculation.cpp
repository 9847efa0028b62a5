/*
 * Runs one calculation from a data file or the built-in defaults and records its input, result and
 * exit code. The fields are built up in steps, from defaults through data lines to the chosen
 * fluid, and copied into the record before RunCalculation starts. Refusals and the faults caught
 * here become a message and an exit code, so the caller gets a FileCalculation back in those cases
 * too.
 */
#include "cli/FileCalculation.h"

#include <unistd.h>

#include <filesystem>

#include "cli/CommandLine.h"
#include "datafile/DataFile.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"

namespace corvalith {

namespace {

// Covers the outcomes RunCalculation returns; those it throws get their exit codes in the handlers
// of CalculateFile.
int ExitCodeFor(CalculationOutcome outcome) {
    switch (outcome) {
        case CalculationOutcome::Finished: return ExitDone;
        case CalculationOutcome::InputRefused: return ExitInputRefused;
        case CalculationOutcome::ReportNotOpened: return ExitReportFailed;
        case CalculationOutcome::NotConverging: return ExitNotConverging;
    }
    return ExitDone;
}

}  // namespace

FileCalculation CalculateFile(const std::string& dataFile, char separator,
                              const std::string& reportName, MessageSink& messages,
                              const CalculationChoices& choices) {
    FileCalculation run;
    CalculationRecord& record = run.Record;
    // The order matters: data lines are applied over the defaults, and the fluid selection comes
    // after both.
    InputFields fields = DefaultInputFields(separator);
    PrepareFluidFields(choices.Fluid, fields);
    if (!dataFile.empty()) {
        const bool standardInput = dataFile == StandardStreamName;
        const auto lines =
            standardInput ? ReadDataLinesFromStandardInput() : ReadDataLines(dataFile);
        if (!lines) {
            messages.ShowMessage(DataFileCanNotOpenMessage);
            run.ExitCode = ExitInputRefused;
            return run;
        }
        // With an error code, absolute() does not throw but returns an empty path on failure. The
        // name is then recorded as it was given, which also happens for standard input.
        std::error_code ignored;
        const auto fullPath =
            standardInput ? std::filesystem::path() : std::filesystem::absolute(dataFile, ignored);
        record.DataFile = fullPath.empty() ? dataFile : fullPath.string();
        if (!ApplyDataLines(*lines, record.DataFile, fields, messages)) {
            run.ExitCode = ExitInputRefused;
            return run;
        }
    }

    try {
        ApplyFluidSelection(choices.Fluid, fields, separator);
    } catch (const FluidError& e) {
        messages.ShowMessage(e.what());
        run.ExitCode = ExitInputRefused;
        return run;
    }
    record.Fluid = choices.Fluid;

    // Copied only now, so that the record holds the fields as the data file and the fluid
    // selection left them.
    record.Input.Fields = fields.Texts;
    record.Input.ViscosityUnitIndex = fields.UnitIndex;
    record.Input.ResultFileName = reportName;
    record.Input.DecimalSeparator = separator;

    CalculationOptions options;
    // Points into `run`, so what is noted at the first settlement stays available even if the
    // calculation throws later.
    options.FirstSettlement = &record.FirstSettlement;
    if (choices.Converged) {
        options.SettlementTolerance = ConvergedTolerance;
        options.MaxSweeps = ConvergedMaxSweeps;
        options.MaxAdjustmentPasses = ConvergedMaxAdjustmentPasses;
    }
    // Taken after the choice above, so the record shows the tolerance really used.
    record.SettlementTolerance = options.SettlementTolerance;
    DiskReportStore disk;
    DescriptorReportStore standardOutput(STDOUT_FILENO);
    // The cast gives both branches the common base type, without which the conditional would not
    // compile.
    ReportStore& store =
        reportName == StandardStreamName ? static_cast<ReportStore&>(standardOutput) : disk;
    try {
        record.Result = RunCalculation(record.Input, record.End, messages, store, options);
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
    // Read after the handlers on purpose: a run that failed can still have reached its first
    // settlement.
    run.ReachedFirstSettlement = record.FirstSettlement.BeforeResultsWritten;
    return run;
}

}  // namespace corvalith
