#include "workbench/Startup.h"

int main(int argc, char** argv) { return corvalith::RunWorkbench(argc, argv); }
