#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "thermal/DieTemperature.h"

namespace corvalith {

// The temperatures along a die, as corvalith-cli --plot hands them to
// corvalith-plot --temperatures: every line (position from the die's centre
// in mm, temperature in °C).
struct TemperatureFigure {
    bool Adiabatic = false;                               // insulated walls: no wall lines
    std::vector<std::pair<double, double>> ManifoldWall;  // the zones as steps
    std::vector<std::pair<double, double>> LipWall;
    std::vector<std::pair<double, double>> Melt;  // along the manifold, at its nodes
    std::vector<std::pair<double, double>> Exit;  // each segment's exit, at its middle
};

// The settled network's temperatures on the die `pd` describes (its
// DivisionCount, SegmentWidth and Position after DiscretiseDie).
TemperatureFigure TemperatureFigureOf(const ProblemData& pd, const ThermalInput& input,
                                      const ThermalNetwork& network);

// {"format": "corvalith-temperatures", "adiabatic", "manifold_wall", "lip_wall",
// "melt", "exit"}, each line [[mm, °C]...].
std::string TemperatureFigureJson(const TemperatureFigure& figure);

// That JSON read back; nothing, with `problem` naming the line at fault, when
// it is not one: every point a pair of finite numbers, at most 10000 to a line,
// at least one melt or exit point.
std::optional<TemperatureFigure> ReadTemperatureFigureJson(std::string_view text,
                                                           std::string& problem);

}  // namespace corvalith
