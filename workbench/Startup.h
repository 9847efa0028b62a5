#pragma once

namespace corvalith {

// The workbench's command line: the window, or with --screenshot a PNG of it
// rendered offscreen.
int RunWorkbench(int argc, char** argv);

// The application font the workbench draws with: the desktop's, with the
// classic window's Japanese gothic (IPA) behind it where installed.
void UseJapaneseFallback();

}  // namespace corvalith
