#pragma once

namespace corvalith {

// The program: the main window and its event loop, or with --screenshot the
// window rendered into a PNG without a display.
int RunApplication(int argc, char** argv);

}  // namespace corvalith
