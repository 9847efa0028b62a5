#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "lip/BoltSchedule.h"

namespace corvalith {

// The two CSV files a user hands the bolt schedule. Lines end in LF or CR LF;
// blank lines are skipped; a UTF-8 byte-order mark is ignored. Numbers are
// plain decimals (a point, an optional exponent). Both throw BoltInputError
// whose text starts with the line it concerns.

// A bolt file holds a line (or a row of a matrix) per bolt: far under this.
inline constexpr std::size_t BoltFileByteLimit = 1 << 20;

struct MeasuredOpening {
    int Bolt = 0;
    double OpeningMm = 0.0;
};

// Rows "bolt,opening_mm" (a feeler gauge's readings), with or without that
// header; or a file with a header naming the columns "bolt" and
// "opening_mm" or "target_mm" (the CSV of an earlier schedule, whose
// targets are what was set). Bolts are whole numbers from 1, each once;
// openings positive.
std::vector<MeasuredOpening> ReadCurrentOpenings(std::string_view text);

// The openings in bolt order for `bolts` bolts; throws BoltInputError for a
// bolt missing or beyond the last.
std::vector<double> OpeningsByBolt(const std::vector<MeasuredOpening>& rows, std::size_t bolts);

// A measured influence matrix: one line per bolt i, its figures for bolts
// j = 1, 2, ... separated by commas (gap change at bolt i per unit advance
// of bolt j). Every line the same length; each figure within
// MaxInfluenceRatio. The size against the bolts is checked by SolveInfluence.
Matrix ReadInfluenceMatrix(std::string_view text);

}  // namespace corvalith
