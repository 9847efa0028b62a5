#pragma once

namespace corvalith {

// Exit codes of corvalith-cli; the web page and the Python module report
// the same numbers.
enum ExitCode : int {
    ExitDone = 0,
    ExitInputRefused = 1,
    ExitArithmeticFault = 2,
    ExitReportFailed = 3,
    ExitNotConverging = 4,
    ExitBatchFailures = 5,  // batch: at least one data file did not finish
    ExitUsage = 64,
};

}  // namespace corvalith
