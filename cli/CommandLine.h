#pragma once

#include <iosfwd>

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

// The whole program: `out` takes the summary, `err` the messages. The fuzz
// targets call it in-process to compare a plain run with the core's own outcome.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);
int RunCommandLine(int argc, char** argv);

}  // namespace corvalith
