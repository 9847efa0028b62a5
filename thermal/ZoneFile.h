#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "thermal/DieTemperature.h"

namespace corvalith {

// A heater-zone table as CSV (docs/thermal.md): rows of body, from (mm),
// to (mm), set point (°C), separated by commas, semicolons or tabs; body is
// "manifold", "lip" or "all" (both). A first line that is not such a row
// may be a header; "#" starts a comment line, blank lines are skipped. Each
// body's zones run on without gap or overlap in ascending order. Throws
// ThermalError "<path>:<line>: <what is wrong>" for a table that cannot be
// used; nothing is taken from a broken file.
DieWalls ParseZones(std::string_view text, const std::string& path);

// A zone table of a few thousand rows stays well under this.
inline constexpr std::size_t ZonesFileByteLimit = 1 << 20;
inline constexpr std::size_t MaxZones = 10000;
// Set points a die heater can hold, °C.
inline constexpr double LowestSetPoint = -50.0;
inline constexpr double HighestSetPoint = 500.0;

// Reads (bounded, never waiting more than 5 s) and parses a zones file;
// throws ThermalError naming the path.
DieWalls ReadZonesFile(const std::string& path);

}  // namespace corvalith
