#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/DesignDataFile.h"
#include "design/DieDesign.h"

namespace corvalith {

// Everything `corvalith-cli design` reports about one design.
struct DesignResults {
    DieDesign Design;
    DesignCheck Check;
    std::optional<DesignCheck> AsBuilt;  // straight path: built as a coat hanger
    std::vector<RobustnessRow> Robustness;
    DesignedDataFile DataFile;
    std::string Fluid;  // as the fields give it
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
