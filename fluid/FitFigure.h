#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fluid/Fluid.h"
#include "fluid/PowerLawFit.h"

namespace corvalith {

// A fitted viscosity curve over the rows it was fitted to, as fit-fluid --plot
// hands it to corvalith-plot --fit: one curve per temperature.
struct FitCurve {
    std::optional<double> Temperature;              // °C; none when the rows give none
    std::vector<std::pair<double, double>> Rows;    // (1/s, Pa.s) measured
    std::vector<std::pair<double, double>> Fitted;  // (1/s, Pa.s) of the fitted law
};

struct FitFigure {
    std::string Title;
    std::string Model;  // "power-law", "cross", "carreau-yasuda"
    std::vector<FitCurve> Curves;
};

// The rows and the fitted entry's curve through them: a curve per distinct
// temperature of the rows (shifted by the entry's law when
// `shiftsWithTemperature`, else the entry as it stands), 81 points evenly in
// log rate over the rows' shear rates and a quarter decade beyond each end.
FitFigure FitFigureOf(const std::vector<ViscosityPoint>& rows, const Material& entry,
                      bool shiftsWithTemperature, const std::string& title);

// {"format": "corvalith-fit", "title", "model", "curves": [{"temperature_c"
// (a number or null), "rows": [[rate, viscosity]...], "fit": [...]}]}.
std::string FitFigureJson(const FitFigure& figure);

// That JSON read back; nothing, with `problem` saying what is wrong, when it
// is not one: every rate and viscosity a positive finite number, a
// temperature finite, at least one point, at most 1000 curves.
std::optional<FitFigure> ReadFitFigureJson(std::string_view text, std::string& problem);

}  // namespace corvalith
