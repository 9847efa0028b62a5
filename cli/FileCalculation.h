#pragma once

#include <string>

#include "run/RunOutcome.h"

namespace corvalith {

// "-" as the data file reads standard input; as the report name it writes
// the report to standard output.
inline constexpr const char* StandardStreamName = "-";

// What the options choose besides the die: the fluid and --converged.
using CalculationChoices = RunOptions;

// One calculation as the command line runs it: the data file (or the
// window's defaults when `dataFile` is empty) read, the report written to
// `reportName` section by section. Every message goes to `messages` as well:
// the error box text first, then the explanation of an arithmetic fault. A
// fluid the data file gives wrongly under --fluid-from-file is refused before
// the report is opened. The report goes to `store` instead of its file when
// one is given.
RunOutcome CalculateFile(const std::string& dataFile, char separator, const std::string& reportName,
                         MessageSink& messages, const CalculationChoices& choices = {},
                         ReportStore* store = nullptr);

}  // namespace corvalith
