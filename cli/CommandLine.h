#pragma once

namespace corvalith {

// Exit codes of corvalith-cli.
enum ExitCode : int {
    ExitDone = 0,
    ExitInputRefused = 1,
    ExitArithmeticFault = 2,
    ExitReportFailed = 3,
    ExitNotConverging = 4,
    ExitUsage = 64,
};

int RunCommandLine(int argc, char** argv);

}  // namespace corvalith
