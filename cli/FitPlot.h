#pragma once

#include <string>
#include <vector>

#include "fluid/Fluid.h"
#include "fluid/PowerLawFit.h"

namespace corvalith {

// The rows a fit used and the fitted entry's curve through them, one curve
// per temperature when the rows carry temperatures, as the JSON that
// corvalith-plot --fit draws (FitFigureOf and FitFigureJson of fluid/FitFigure.h).
std::string FitPlotJson(const std::vector<ViscosityPoint>& rows, const Material& entry,
                        bool shiftsWithTemperature, const std::string& title);

// Draws that JSON into `plot` (.svg or .png) through corvalith-plot. False
// with `problem` set when nothing was drawn.
bool DrawFitPlot(const std::string& json, const std::string& plot, std::string& problem);

}  // namespace corvalith
