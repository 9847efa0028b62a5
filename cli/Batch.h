#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/FileCalculation.h"

namespace corvalith {

struct BatchOptions {
    std::string OutDir;
    unsigned Threads = 0;  // 0: one per core
    char DecimalSeparator = '.';
    std::ostream* Progress = nullptr;  // a terminal to draw a progress bar on, or none
    CalculationChoices Choices;        // the same fluid and settlement rule for every file
};

// How one data file went. The numbers are there as far as the calculation got.
struct BatchEntry {
    std::string File;
    std::string Report;   // the report's path in the output folder
    std::string Outcome;  // "finished", "data file refused", "input refused", ...
    std::string Message;  // the program's messages, or the error box text
    std::string PressureUnit;
    std::optional<double> TotalPressure;     // in the report's unit
    std::optional<double> UniformityBefore;  // 1 - RMS of the deviations at the first settlement
    std::optional<double> MaxAbsDeviationAfter;  // largest |FlowDeviation| at the end
    std::optional<double> MinLipOpening;         // adjusted, cm
    std::optional<double> MaxLipOpening;
    std::vector<std::string> Warnings;  // as the single run prints them
    bool Finished() const { return Outcome == "finished"; }
};

// The data files named: files as given, folders as their "*.txt" files in
// name order, reports ("*.report.txt") left out. Problem is set when a name
// is neither a file nor a folder.
std::vector<std::string> CollectBatchFiles(const std::vector<std::string>& names,
                                           std::string& problem);

// One report per data file in OutDir, the files shared among the threads; a
// file that fails never stops the others. Entries are in the order of `files`.
std::vector<BatchEntry> RunBatch(const std::vector<std::string>& files,
                                 const BatchOptions& options);

// file, report, outcome, message, total pressure and its unit, uniformity
// before adjustment, largest |deviation| after, smallest and largest lip opening.
std::string BatchSummaryCsv(const std::vector<BatchEntry>& entries);

}  // namespace corvalith
