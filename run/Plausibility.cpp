#include "run/Plausibility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>


namespace corvalith {

namespace {

std::string TemperatureText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string RangeText(const ValueRange& range, const char* unit) {
    return (unit[0] == '1' ? RateText(range.Low) + "\u2013" + RateText(range.High)
                           : TemperatureText(range.Low) + "\u2013" + TemperatureText(range.High)) +
           " " + unit;
}

}  // namespace

std::string RateText(double rate) {
    char text[48];
    if (rate >= 1000.0) {
        std::snprintf(text, sizeof text, "%.0f", rate);
    } else if (rate >= 0.001) {
        std::snprintf(text, sizeof text, "%.3g", rate);
    } else {
        std::snprintf(text, sizeof text, "%.2e", rate);
    }
    return text;
}

std::string WallShearRateText(const ValueRange& span) {
    return "the die's wall shear rates span " + RangeText(span, "1/s");
}

std::vector<std::string> FluidWarnings(const FluidSelection& fluid) {
    std::vector<std::string> warnings;
    if (fluid.Temperature && (*fluid.Temperature < LowestPlausibleTemperature ||
                              *fluid.Temperature > HighestPlausibleTemperature)) {
        warnings.push_back("--temperature " + TemperatureText(*fluid.Temperature) +
                           " \u00b0C lies outside 0\u2013500 \u00b0C, where polymer melts are "
                           "extruded");
    }
    const std::optional<double> temperature =
        fluid.Temperature ? fluid.Temperature : fluid.MeltTemperature;
    if (temperature && fluid.TemperatureRange && !fluid.TemperatureRange->Contains(*temperature)) {
        warnings.push_back("the melt temperature " + TemperatureText(*temperature) +
                           " \u00b0C lies outside the " +
                           RangeText(*fluid.TemperatureRange, "\u00b0C") + " material \"" +
                           fluid.Material + "\" was measured at");
    }
    return warnings;
}

std::string WallShearRateWarning(const FluidSelection& fluid, const ValueRange& span) {
    if (!fluid.ShearRateRange) return {};
    const ValueRange& measured = *fluid.ShearRateRange;
    if (measured.Contains(span.Low) && measured.Contains(span.High)) return {};
    return WallShearRateText(span) + ", beyond the " + RangeText(measured, "1/s") + " material \"" +
           fluid.Material + "\" was measured or fitted on";
}

}  // namespace corvalith
