#pragma once

#include <string>
#include <vector>

#include "thermal/DieTemperature.h"

namespace corvalith {

// Heater set points instead of lip turns: the zone set points, each within
// `range` K of the inlet melt temperature, that make the outflow of the die
// at its initial lip height most uniform (least squares of the flow
// deviations), by Gauss-Newton with the network's sensitivity to each zone
// (central differences of 0.5 K) and the zones that reach their bounds held
// there.
struct ZoneSettings {
    bool Found = false;
    DieWalls Walls;  // the start's zones with the set points found
    std::vector<double> DeviationBefore;  // at the start's set points
    std::vector<double> DeviationAfter;   // at the set points found
    double UniformityBefore = 0.0;        // 1 - RMS of the deviations
    double UniformityAfter = 0.0;
    int Iterations = 0;
    std::vector<bool> AtBound;  // manifold zones, then lip zones
    std::string Problem;
};

ZoneSettings FindZoneSettings(const ProblemData& pd, const ThermalMelt& melt,
                              const ThermalInput& start, double range);

// Zones of equal width across the die (0 to `dieLengthMm`), both bodies the
// same, every set point `temperature`.
DieWalls EvenZones(double dieLengthMm, int count, double temperature);

}  // namespace corvalith
