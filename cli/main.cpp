/*
 * Hands the arguments to RunCommandLine, whose result becomes the exit code.
 */
#include "cli/CommandLine.h"

int main(int argc, char** argv) { return corvalith::RunCommandLine(argc, argv); }
