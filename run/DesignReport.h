#pragma once

#include <string>

#include "design/DesignJson.h"

namespace corvalith {

// The design as `corvalith-cli design` prints it: the segment table, the
// check, robustness and the nearest straight tapers.
std::string DesignReportText(const DesignResults& results);

// One CSV row per segment (header first, lines ending in LF), every value in
// the shortest text that reads back to the same double; pressures in MPa.
// A design made with die temperatures adds the isothermal design's slit(1)
// length and the entry and exit temperatures.
std::string DesignCsvText(const DieDesign& design, const DesignTemperatures* thermal = nullptr);

// The die temperatures' parts of the printed design and its CSV, and the
// design's JSON with its "thermal" object (DesignJsonText's without them).
std::string DesignTemperatureLines(const DesignTemperatures& thermal);
std::string DesignTemperatureCheckText(const DieDesign& design, const DesignTemperatures& thermal);
std::string DesignTemperatureCsvHeader();
std::string DesignTemperatureCsvRow(const DesignTemperatures& thermal, std::size_t segment);
std::string DesignJsonWithTemperatures(const DesignResults& results);

}  // namespace corvalith
