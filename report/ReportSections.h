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

// One line of the input section: its words and the value as written.
struct InputLineText {
    std::string Words;
    std::string Value;
};

// The input section with `fluid` in place of the power-law fluid's lines.
std::string InputSectionText(const ProblemData& pd, const std::vector<InputLineText>& fluid,
                             char separator);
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
