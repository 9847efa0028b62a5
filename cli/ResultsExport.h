#pragma once

#include <string>

#include "run/RunAccuracy.h"
#include "run/RunOutcome.h"

namespace corvalith {

// Every input, derived scalar and per-segment or per-node array, at the first
// settlement and at the end, as described in docs/json-schema.md; with an
// accuracy report, the converged network's two sets and the differences too.
std::string ResultsJson(const CalculationRecord& record, const AccuracyReport* accuracy = nullptr);

// One row per segment (header first, lines ending in LF): position, lip
// opening and outflow before and after, flow deviation before and after,
// retention time, and the four pressures of both pressure tables in the
// report's unit.
std::string ResultsCsv(const CalculationRecord& record);

// A real in the shortest text that reads back to the same double.
std::string ShortestText(double value);

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);

}  // namespace corvalith
