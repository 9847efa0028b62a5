#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <string>

#include "cli/FileCalculation.h"

namespace corvalith {

// `corvalith-cli bolts`: the lip bolts' turns that set the calculation's
// adjusted lip openings, as texts given on the command line.
struct BoltsOptions {
    std::string DataFile;
    std::string Pitch;
    std::string First;
    std::string Lead;
    std::string Transmission = "1";
    std::string MinTurn = "1/16";
    std::string Interpolate = "linear";
    std::string Current;
    std::string Neighbour;
    std::string Influence;
    bool Sensitivity = false;
    bool Converged = false;       // the default; kept for scripts that name it
    bool ClassicTargets = false;  // the report's openings, turns set to them
    std::string Measured;         // a scanner's thickness profile
    std::string Target;           // the profile wanted, with Measured
    bool FullWidth = false;
    std::string SheetWidth;
    std::string NeckIn;
    std::string Trim;
    std::vector<std::string> Bump;  // BEFORE.csv AFTER.csv
    std::string BumpBolt;
    std::string BumpTurns;
    std::string InfluenceOut;
    std::string Table;  // -o
    std::string Csv;
    std::string Json;
    std::string Plot;
    std::string SeparatorText;
};

// The `bolts` subcommand; AddBoltsOptions adds its own options when it is the
// command given.
CLI::App* AddBoltsCommand(CLI::App& app);
void AddBoltsOptions(CLI::App& bolts, BoltsOptions& options);

// An ExitCode of CommandLine.h.
int RunBoltsCommand(const BoltsOptions& options, char separator, const CalculationChoices& choices,
                    std::ostream& out, std::ostream& err);

}  // namespace corvalith
