#include "app/Startup.h"

int main(int argc, char** argv) { return corvalith::RunApplication(argc, argv); }
