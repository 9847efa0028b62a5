#pragma once

#include <string>
#include <vector>

#include "report/ReportStore.h"
#include "solver/ProblemData.h"

namespace corvalith {

// Index of the viscosity-unit choice; Pa.s also puts pressures in MPa.
enum ViscosityUnit : int { UnitGfSecPerCm2 = 0, UnitPaSec = 1 };

// The text of each report section, lines ending in CR LF.
std::string InputSectionText(const ProblemData& pd, int unitIndex, char separator);
std::string ResultsBeforeText(ProblemData& pd, int unitIndex, char separator);
std::string ResultsAfterText(ProblemData& pd, int unitIndex, char separator);
std::string PressureDistributionText(const ProblemData& pd, bool inMPa, char separator);

// The summary lines under each result table, without line ends.
std::vector<std::string> ResultsBeforeSummary(const ProblemData& pd, int unitIndex, char separator);
std::vector<std::string> ResultsAfterSummary(const ProblemData& pd, int unitIndex, char separator);

// The writers: one open-write-close each. False when the file cannot be opened.
bool WriteInputSection(ProblemData& pd, int unitIndex, char separator, ReportStore& store);
bool WriteResultsBefore(ProblemData& pd, int unitIndex, char separator, ReportStore& store);
bool WriteResultsAfter(ProblemData& pd, int unitIndex, char separator, ReportStore& store);
bool WritePressureDistribution(const ProblemData& pd, bool inMPa, char separator,
                               ReportStore& store);

}  // namespace corvalith
