#include "meltnetwork/WallShearRates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "fluid/ElementLaws.h"

namespace corvalith {

namespace {

constexpr double MetresPerCm = 0.01;
constexpr double CubicMetresPerCm3 = 1e-6;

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
    if (melt == nullptr) {
        for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
            const double flow = pd.SegmentFlow[i];
            const double piece = pd.MidFlow[i];
            if (!(flow > 0.0) || !(piece > 0.0)) return std::nullopt;
            take(tubeRate(pd.ManifoldRadius[i], piece));
            take(slitRate(pd.Slit1Height, flow));
            take(slitRate(pd.Slit2Height, flow));
            take(slitRate(pd.LipOpening[i], flow));
        }
    } else {
        // A slit's wall rate rises with its Newtonian rate 6q/H^2 alone (q/H^2
        // fixes the wall stress), a tube's with 4Q/(pi R^3): only the elements
        // at the ends of those orders can hold the span. Those within a
        // millionth of either end are all calculated, far beyond the element
        // laws' 1e-12, so the span is the one every element would give, to
        // the bit, at a few inversions a die instead of four a segment.
        struct Element {
            double Newtonian;
            double Size;  // cm: gap or radius
            double Flow;  // cm3/s
            bool Tube;
        };
        std::vector<Element> elements;
        elements.reserve(4 * pd.DivisionCount);
        for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
            const double flow = pd.SegmentFlow[i];
            const double piece = pd.MidFlow[i];
            if (!(flow > 0.0) || !(piece > 0.0)) return std::nullopt;
            const double r = pd.ManifoldRadius[i];
            elements.push_back({4.0 * piece / (std::numbers::pi * r * r * r), r, piece, true});
            for (const double gap : {pd.Slit1Height, pd.Slit2Height, pd.LipOpening[i]}) {
                elements.push_back({6.0 * flow / (pd.SegmentWidth * gap * gap), gap, flow, false});
            }
        }
        constexpr double Margin = 1e-6;
        for (const bool tube : {true, false}) {
            double low = std::numeric_limits<double>::infinity();
            double high = 0.0;
            for (const Element& e : elements) {
                if (e.Tube != tube) continue;
                // Not a number never narrows the search: such an element is calculated.
                if (!(e.Newtonian >= low)) low = e.Newtonian;
                if (!(e.Newtonian <= high)) high = e.Newtonian;
            }
            for (const Element& e : elements) {
                if (e.Tube != tube) continue;
                if (!(e.Newtonian > low * (1.0 + Margin)) || !(e.Newtonian < high * (1.0 - Margin)))
                    take(tube ? tubeRate(e.Size, e.Flow) : slitRate(e.Size, e.Flow));
            }
        }
    }
    if (!(span.Low > 0.0) || !std::isfinite(span.High)) return std::nullopt;
    return span;
}

}  // namespace corvalith
