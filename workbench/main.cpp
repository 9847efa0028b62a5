#include <cstdio>
#include <cstring>

#include "corvalith/Version.h"
#include "workbench/Startup.h"

int main(int argc, char** argv) {
    // Before Qt starts: the answer needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("corvalith-workbench %s\n", corvalith::Version);
        return 0;
    }
    return corvalith::RunWorkbench(argc, argv);
}
