#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "cli/FluidOptions.h"
#include "run/RunThermal.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace corvalith {

// What `corvalith-cli design` is asked for.
struct DesignCommandOptions {
    std::string DataFile;
    std::string Output;
    std::string Json;
    std::string Csv;
    std::string Plot;
    std::string DesignedDataFile;
    std::string Manifold = "taper";
    std::string Path = "straight";
    double Slit1End = 0.0;
    double InletPressureMpa = 0.0;
    double RadiusMin = 0.0;
    double RadiusInlet = 0.0;
    std::string SeparatorText;
    FluidOptionTexts Fluid;
    std::optional<ThermalOptions> Thermal;  // the die temperatures, when given
    // Set when the option was given.
    CLI::Option* Slit1EndGiven = nullptr;
    CLI::Option* InletPressureGiven = nullptr;
    CLI::Option* RadiusMinGiven = nullptr;
    CLI::Option* RadiusInletGiven = nullptr;
};

// Adds the `design` subcommand; its options, whose values land in `options`,
// are added by AddDesignOptions when it is the command given.
CLI::App* AddDesignCommand(CLI::App& app);
void AddDesignOptions(CLI::App& design, DesignCommandOptions& options);

// Runs it with the fluid the options chose; returns an ExitCode of CommandLine.h.
int RunDesignCommand(const DesignCommandOptions& options, const FluidSelection& fluid,
                     char separator, std::ostream& out, std::ostream& err);

}  // namespace corvalith
