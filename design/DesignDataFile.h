#pragma once

#include <string>

#include "datafile/DataFile.h"
#include "design/DieDesign.h"

namespace corvalith {

// How evenly the window's calculation spreads a die before adjustment.
struct WindowSpread {
    double Uniformity = 0.0;        // 1 - rms deviation, as the report prints it
    double LargestDeviation = 0.0;  // largest |deviation|, fraction
};

// The 17-line data file of the straight tapers nearest to a design, with
// how the window's calculation spreads it beside the original die (for a
// melt's design, how the melt network does before adjustment).
struct DesignedDataFile {
    std::string Text;  // CR LF, as DataFileText writes it
    StraightTapers Tapers;
    WindowSpread Designed;
    WindowSpread Original;
};

// `fields` are the die's fields as the window holds them (the design's
// inputs); the tapers replace the slit(1) lengths and manifold radii.
// Throws the stages' exceptions when the window's calculation would.
DesignedDataFile NearestDataFile(const DieDesign& design, const InputFields& fields,
                                 char separator);

// The first settlement of the window's calculation for a data file's text
// read by the window's rules, with the fluid (Edit14 to Edit16) of `fluid`,
// as the user sets it in the window. Throws DesignRefused when the window
// would refuse the file.
WindowSpread SpreadInWindow(const std::string& dataFileText, const InputFields& fluid,
                            char separator);

}  // namespace corvalith
