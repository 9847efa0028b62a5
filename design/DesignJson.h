#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/DesignDataFile.h"
#include "design/DieDesign.h"

namespace corvalith {

// A design made with die temperatures (thermal/ThermalDesign.h), as its
// outputs give it: temperatures in °C, pressures in MPa, lengths in cm.
struct DesignTemperatures {
    double InletTemperature = 0.0;
    std::string Walls;             // "adiabatic", "uniform" or "zones"
    double WallTemperature = 0.0;  // uniform walls only
    std::string WallsGiven;        // as the options gave them
    double Density = 0.0;          // kg/m3
    double HeatCapacity = 0.0;     // J/(kg K)
    double Conductivity = 0.0;     // W/(m K)
    int Redesigns = 0;
    double Slit1Change = 0.0;                    // the last redesign's, relative
    double IsothermalDesignInletPressure = 0.0;  // the design rule without the temperatures
    // The designed die through the thermal network at the initial lip height.
    int Passes = 0;
    double InletPressure = 0.0;
    double IsothermalInletPressure = 0.0;       // the same die, the melt at the inlet temperature
    double LargestDeviation = 0.0;              // largest |outflow / (Q / N) - 1|
    int Segment = 0;                            // where it is
    double LargestSpread = 0.0;                 // largest |deviation from the mean outflow|
    std::vector<double> ManifoldTemperature;    // nodes 1..N+1
    std::vector<double> EntryTemperature;       // per segment
    std::vector<double> ExitTemperature;        // per segment, after the lip
    std::vector<double> IsothermalSlit1Length;  // per segment
};

// Everything `corvalith-cli design` reports about one design.
struct DesignResults {
    DieDesign Design;
    DesignCheck Check;
    std::optional<DesignCheck> AsBuilt;  // straight path: built as a coat hanger
    std::vector<RobustnessRow> Robustness;
    DesignedDataFile DataFile;
    std::string Fluid;  // as the fields give it
    std::optional<DesignTemperatures> Thermal;  // designed with die temperatures
};

// The design as JSON (pressures in MPa, lengths in cm), ending in a line end.
std::string DesignJsonText(const DesignResults& results);

// What a design's JSON holds for drawing the design figure.
struct DesignDrawing {
    double DieLength = 0.0;
    double LipLength = 0.0;
    double Slit2LengthInlet = 0.0;
    double Slit2LengthEnd = 0.0;
    double FlowIndex = 0.0;
    double InletPressureMpa = 0.0;
    std::string Manifold;
    std::string Path;
    std::vector<double> Position;
    std::vector<double> ManifoldRadius;
    std::vector<double> Slit1Length;
    double TaperSlit1Inlet = 0.0;
    double TaperSlit1End = 0.0;
    std::vector<double> RobustnessFlowIndex;
    std::vector<double> RobustnessDeviation;  // fraction; NaN where the network did not settle
};

// Reads a design's JSON as DesignJsonText writes it. Nothing, with `problem`
// set, for a text that is not such a design: every length positive and
// finite, 2 to 100 segments at rising positions inside the die.
std::optional<DesignDrawing> ReadDesignJson(std::string_view text, std::string& problem);

}  // namespace corvalith
