#include <cstdio>
#include <cstring>

#include "app/Startup.h"
#include "corvalith/Version.h"

int main(int argc, char** argv) {
    // Before Qt starts: the answer needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("corvalith %s\n", corvalith::Version);
        return 0;
    }
    return corvalith::RunApplication(argc, argv);
}
