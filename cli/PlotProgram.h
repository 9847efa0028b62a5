#pragma once

#include <string>
#include <vector>

namespace corvalith {

// The Qt program that draws the charts, beside this executable, so that the
// command line itself never loads Qt.
inline constexpr const char* PlotProgramName = "corvalith-plot";

// True when `path` ends in ".svg" or ".png" (any case).
bool IsPlotFileName(const std::string& path);

// Runs corvalith-plot on a report and waits for it. False with `problem` set
// when the program is missing or fails.
bool RunPlotProgram(const std::string& reportPath, const std::string& plotPath,
                    std::string& problem);

// Runs corvalith-plot with these arguments (a figure mode and its files).
bool RunPlotProgramWith(const std::vector<std::string>& arguments, std::string& problem);

// Runs corvalith-plot as `mode FILE rest...`, FILE a private temporary file
// holding `json` (the figure's data), removed afterwards.
bool RunPlotProgramOnJson(const std::string& mode, const std::string& json,
                          const std::vector<std::string>& rest, std::string& problem);

}  // namespace corvalith
