#pragma once

#include <string>
#include <vector>

#include "fluid/Fluid.h"
#include "fluid/PowerLawFit.h"

namespace corvalith {

// The rows a fit used and the fitted entry's curve through them, one curve
// per temperature when the rows carry temperatures (a materials entry with a
// shift law gives the curve at each), as the JSON that corvalith-plot --fit
// draws: {"format": "corvalith-fit", "title", "model", "curves": [{
// "temperature_c" (or null), "rows": [[rate, viscosity]...], "fit": [...]}]}.
// The curve spans the rows' shear rates and a quarter decade beyond each end.
std::string FitPlotJson(const std::vector<ViscosityPoint>& rows, const Material& entry,
                        bool shiftsWithTemperature, const std::string& title);

// Draws that JSON into `plot` (.svg or .png) through corvalith-plot. False
// with `problem` set when nothing was drawn.
bool DrawFitPlot(const std::string& json, const std::string& plot, std::string& problem);

}  // namespace corvalith
