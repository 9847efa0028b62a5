// fuzz_viscosity_csv: the input is a viscosity curve as a CSV file. It is
// refused with a FluidError naming the file, or gives rows of positive
// finite numbers; a fit of them is refused with a FluidError or gives a
// usable fluid, a finite error and, from several temperatures, a finite
// activation energy. A fit is exact on rows made from its own power law.
// The Cross and Carreau-Yasuda fits are refused with a FluidError or give a
// usable melt with finite parameters and standard errors.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fluid/Melt.h"
#include "fluid/MeltFit.h"
#include "fluid/PowerLawFit.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ViscosityPoint> points;
    try {
        points = ParseViscosityCsv(text, "c.csv");
    } catch (const FluidError& e) {
        FUZZ_CHECK(std::string_view(e.what()).substr(0, 5) == "c.csv");
        return 0;
    }
    FUZZ_CHECK(!points.empty());
    for (const ViscosityPoint& p : points) {
        FUZZ_CHECK(std::isfinite(p.ShearRate) && p.ShearRate > 0.0);
        FUZZ_CHECK(std::isfinite(p.Viscosity) && p.Viscosity > 0.0);
        FUZZ_CHECK(p.Temperature.has_value() == points.front().Temperature.has_value());
        FUZZ_CHECK(p.Line >= 1);
    }
    for (const FitModel model : {FitModel::Cross, FitModel::CarreauYasuda}) {
        try {
            const MeltFitResult melt = FitMelt(points, model);
            FUZZ_CHECK(MeltProblem(melt.Melt).empty());
            FUZZ_CHECK(std::isfinite(melt.LargestRelativeError));
            for (std::size_t i = 0; i < melt.Parameters.size(); ++i) {
                const FittedParameter& p = melt.Parameters[i];
                // The activation energy, last, may come out negative: warned of, not refused.
                const bool activation = melt.ActivationEnergy && i + 1 == melt.Parameters.size();
                FUZZ_CHECK(std::isfinite(p.Value) && (activation || p.Value > 0.0));
                FUZZ_CHECK(std::isfinite(p.StandardError) && p.StandardError >= 0.0);
            }
            if (melt.ActivationEnergy) FUZZ_CHECK(std::isfinite(*melt.ActivationEnergy));
        } catch (const FluidError&) {
        }
    }
    PowerLawFitResult fit;
    try {
        fit = FitPowerLaw(points);
    } catch (const FluidError&) {
        return 0;
    }
    FUZZ_CHECK(ViscosityProblem(fit.Fluid.StandardViscosity).empty());
    FUZZ_CHECK(ShearRateProblem(fit.Fluid.StandardShearRate).empty());
    FUZZ_CHECK(FlowIndexProblem(fit.Fluid.FlowIndex).empty());
    FUZZ_CHECK(std::isfinite(fit.LargestRelativeError) && fit.LargestRelativeError >= 0.0);
    FUZZ_CHECK(fit.RowsUsed == static_cast<int>(points.size()));
    if (fit.ActivationEnergy) FUZZ_CHECK(std::isfinite(*fit.ActivationEnergy));

    // The fitted law's own rows at the same shear rates fit back to it.
    if (fit.Temperatures > 1) return 0;
    std::vector<ViscosityPoint> own = points;
    double low = points.front().ShearRate;
    double high = low;
    for (const ViscosityPoint& p : points) {
        low = std::min(low, p.ShearRate);
        high = std::max(high, p.ShearRate);
    }
    bool representable = high >= 1.01 * low;
    for (ViscosityPoint& p : own) {
        p.Viscosity = ViscosityAt(fit.Fluid, p.ShearRate);
        representable = representable && std::isfinite(p.Viscosity) && p.Viscosity > 0.0 &&
                        p.Viscosity < 1e300 && p.Viscosity > 1e-300;
    }
    // A flow index at the edge of its range may be refused on the refit by round-off alone.
    const double n = fit.Fluid.FlowIndex;
    if (!representable || n < 1e-9 || n > 1.5 - 1e-9) return 0;
    try {
        const PowerLawFitResult again = FitPowerLaw(own);
        FUZZ_CHECK(std::fabs(again.Fluid.FlowIndex - fit.Fluid.FlowIndex) <= 1e-6);
    } catch (const FluidError&) {
        FUZZ_CHECK(false);
    }
    return 0;
}
