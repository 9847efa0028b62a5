#pragma once

#include <string>

#include "cli/FluidOptions.h"
#include "cli/ResultsExport.h"
#include "solver/Calculation.h"

namespace corvalith {

// One calculation as the command line runs it: the data file (or the
// window's defaults when `dataFile` is empty) applied, the report written.
struct FileCalculation {
    int ExitCode = 0;  // an ExitCode of CommandLine.h
    CalculationRecord Record;
    bool ReachedFirstSettlement = false;
};

// "-" as the data file reads standard input; as the report name it writes
// the report to standard output.
inline constexpr const char* StandardStreamName = "-";

// What the options choose besides the die.
struct CalculationChoices {
    FluidSelection Fluid;
    // The network iterated to ConvergedTolerance instead of the window's 0.001.
    bool Converged = false;
};

// Every message and error text goes to `messages`: the error box text first,
// then the explanation of an arithmetic fault when there is one. A fluid the
// data file gives wrongly under --fluid-from-file is refused before the
// report is opened.
FileCalculation CalculateFile(const std::string& dataFile, char separator,
                              const std::string& reportName, MessageSink& messages,
                              const CalculationChoices& choices = {});

}  // namespace corvalith
