#pragma once

#include <string>

#include "run/RunFitFluid.h"

namespace corvalith {

// Draws the JSON of FitPlotJson (run/RunFitFluid.h) into `plot` (.svg or
// .png) through corvalith-plot. False with `problem` set when nothing was drawn.
bool DrawFitPlot(const std::string& json, const std::string& plot, std::string& problem);

}  // namespace corvalith
