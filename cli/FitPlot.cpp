#include "cli/FitPlot.h"

#include <filesystem>

#include "cli/PlotProgram.h"
#include "fluid/FitFigure.h"

namespace corvalith {

std::string FitPlotJson(const std::vector<ViscosityPoint>& rows, const Material& entry,
                        bool shiftsWithTemperature, const std::string& title) {
    return FitFigureJson(FitFigureOf(rows, entry, shiftsWithTemperature, title));
}

bool DrawFitPlot(const std::string& json, const std::string& plot, std::string& problem) {
    return RunPlotProgramOnJson("--fit", json, {std::filesystem::absolute(plot).string()}, problem);
}

}  // namespace corvalith
