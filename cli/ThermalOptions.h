#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "cli/FluidOptions.h"
#include "run/RunOutcome.h"

namespace CLI {
class App;
}

namespace corvalith {

// The die-temperature options as typed; empty texts were not given.
struct ThermalOptionTexts {
    std::string MeltTemperature;
    std::string WallTemperature;
    std::string Zones;
    bool Adiabatic = false;
    std::string Density;
    std::string HeatCapacity;
    std::string Conductivity;
    bool Table = false;  // --thermal: the per-segment temperatures on the summary
    bool Any() const {
        return !MeltTemperature.empty() || !WallTemperature.empty() || !Zones.empty() ||
               Adiabatic || !Density.empty() || !HeatCapacity.empty() || !Conductivity.empty() ||
               Table;
    }
};

// `table`: also --thermal, the per-segment temperatures on a calculation's summary.
void AddThermalOptions(CLI::App& app, ThermalOptionTexts& texts, bool table = true);
// Whether a command-line argument is one of the die-temperature options
// ("--zones" or "--zones=FILE"): a plain calculation builds them only then.
bool NamesThermalOption(const char* argument);

// The thermal options checked, the zones file read and the material's law
// found; `fluid` takes the melt temperature as its --temperature. Throws
// ThermalError (or FluidError) naming the option or the file's line.
ThermalOptions SelectThermal(const ThermalOptionTexts& texts, FluidOptionTexts& fluid);

// The summary of a thermal run in place of the plain one.
void PrintThermalSummary(std::ostream& out, const CalculationRecord& record, bool table);

// --plot of a thermal run: the report's charts and the die temperatures,
// handed to corvalith-plot --temperatures through a temporary file. False with
// `problem` set when nothing was drawn.
bool DrawThermalPlot(const CalculationRecord& record, const std::string& reportPath,
                     const std::string& plotPath, std::string& problem);

// The JSON object "thermal" and the CSV columns after a thermal run.
std::string ThermalCsvHeader();
std::string ThermalCsvRow(const ThermalRecord& thermal, std::size_t segment);

}  // namespace corvalith
