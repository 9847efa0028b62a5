#pragma once

#include <iosfwd>
#include <string>

#include "cli/FluidOptions.h"
#include "cli/ThermalOptions.h"

namespace CLI {
class App;
}

namespace corvalith {

// What `corvalith-cli zones` is asked for.
struct ZonesCommandOptions {
    std::string DataFile;
    std::string Output;  // the zones found as a zones file
    std::string SeparatorText;
    std::string Range = "10";
    std::string ZoneCount = "5";
    FluidOptionTexts Fluid;
    ThermalOptionTexts Thermal;
};

CLI::App* AddZonesCommand(CLI::App& app);
void AddZonesOptions(CLI::App& zones, ZonesCommandOptions& options);

// Runs it; returns an ExitCode.
int RunZonesCommand(ZonesCommandOptions options, char separator, std::ostream& out,
                    std::ostream& err);

}  // namespace corvalith
