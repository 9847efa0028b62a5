#pragma once

#include <iosfwd>

#include "run/ExitCodes.h"

namespace corvalith {

// The whole program: `out` takes the summary, `err` the messages. The fuzz
// targets call it in-process to compare a plain run with the core's own outcome.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);
int RunCommandLine(int argc, char** argv);

}  // namespace corvalith
