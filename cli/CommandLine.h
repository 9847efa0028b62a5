#pragma once

namespace corvalith {

// Exit codes of corvalith-cli.
enum ExitCode : int {
    ExitDone = 0,
    ExitInputRefused = 1,
    ExitArithmeticFault = 2,
    ExitReportFailed = 3,
    ExitNotConverging = 4,
    ExitBatchFailures = 5,  // batch: at least one data file did not finish
    ExitUsage = 64,
};

int RunCommandLine(int argc, char** argv);

}  // namespace corvalith
