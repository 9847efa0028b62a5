#pragma once

namespace corvalith {

// The workbench's command line: the window, or with --screenshot a PNG of it
// rendered offscreen.
int RunWorkbench(int argc, char** argv);

}  // namespace corvalith
