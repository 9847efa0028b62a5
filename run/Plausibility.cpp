#include "run/Plausibility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "fluid/ElementLaws.h"

namespace corvalith {

namespace {

constexpr double MetresPerCm = 0.01;
constexpr double CubicMetresPerCm3 = 1e-6;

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

std::optional<ValueRange> WallShearRateSpan(const ProblemData& pd, const Melt* melt) {
    const double n = pd.FlowIndex;
    const auto slitRate = [&](double gapCm, double flowCm3) {
        const double perWidth = flowCm3 / pd.SegmentWidth;
        if (melt == nullptr) return (2.0 * n + 1.0) / (3.0 * n) * 6.0 * perWidth / (gapCm * gapCm);
        const double gap = gapCm * MetresPerCm;
        return ShearRateAt(*melt, SlitWallStress(*melt, gap, perWidth * MetresPerCm * MetresPerCm));
    };
    const auto tubeRate = [&](double radiusCm, double flowCm3) {
        if (melt == nullptr) {
            return (3.0 * n + 1.0) / (4.0 * n) * 4.0 * flowCm3 /
                   (std::numbers::pi * radiusCm * radiusCm * radiusCm);
        }
        return ShearRateAt(
            *melt, TubeWallStress(*melt, radiusCm * MetresPerCm, flowCm3 * CubicMetresPerCm3));
    };
    ValueRange span{std::numeric_limits<double>::infinity(), 0.0};
    const auto take = [&](double rate) {
        span.Low = std::min(span.Low, rate);
        span.High = std::max(span.High, rate);
    };
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        const double flow = pd.SegmentFlow[i];
        const double piece = pd.MidFlow[i];
        if (!(flow > 0.0) || !(piece > 0.0)) return std::nullopt;
        take(tubeRate(pd.ManifoldRadius[i], piece));
        take(slitRate(pd.Slit1Height, flow));
        take(slitRate(pd.Slit2Height, flow));
        take(slitRate(pd.LipOpening[i], flow));
    }
    if (!(span.Low > 0.0) || !std::isfinite(span.High)) return std::nullopt;
    return span;
}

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
