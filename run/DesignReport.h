#pragma once

#include <string>

#include "design/DesignJson.h"

namespace corvalith {

// The design as `corvalith-cli design` prints it: the segment table, the
// check, robustness and the nearest straight tapers.
std::string DesignReportText(const DesignResults& results);

// One CSV row per segment (header first, lines ending in LF), every value in
// the shortest text that reads back to the same double; pressures in MPa.
std::string DesignCsvText(const DieDesign& design);

}  // namespace corvalith
