#include "cli/FitPlot.h"

#include <filesystem>

#include "cli/PlotProgram.h"

namespace corvalith {

bool DrawFitPlot(const std::string& json, const std::string& plot, std::string& problem) {
    return RunPlotProgramOnJson("--fit", json, {std::filesystem::absolute(plot).string()}, problem);
}

}  // namespace corvalith
