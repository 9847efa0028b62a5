/*
 * Turns the flows, manifold drops and slit conductances in ProblemData into four pressures per
 * segment. Inlet-side pressures are chained from the die inlet first, since the middle pressures
 * average two neighbours; each slit then takes off (flow / conductance)^n times viscosity and
 * shear rate. The arrays are used from index 1.
 */
#include "report/PressureDistribution.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace corvalith {

Real GeneralPower(Real base, Real exponent) {
    if (exponent.v() == 0.0) return Real(1.0);
    if (base.v() == 0.0 && exponent.v() > 0.0) return Real(0.0);
    const double e = exponent.v();
    if (std::trunc(e) == e && std::fabs(e) <= 2147483647.0) {
        auto y = static_cast<std::uint32_t>(std::fabs(e));
        Real factor = base;
        Real result = 1.0;
        // Binary powering: for exponent 5 the result first takes base, two halvings then square
        // factor up to base^4, and the product is base^5.
        while (y > 0) {
            while ((y & 1U) == 0) {
                y >>= 1U;
                factor = factor * factor;
            }
            --y;
            result = result * factor;
        }
        return e < 0.0 ? Real(1.0) / result : result;
    }
    return PowerOf(base, exponent);
}

void ComputePressureDistribution(ProblemData& pd) {
    const auto segments = static_cast<std::size_t>(pd.DivisionCount);
    pd.InletSidePressure[1] = pd.InletPressure;
    for (std::size_t k = 1; k + 1 <= pd.NodeCount; ++k) {
        pd.InletSidePressure[k + 1] = (Real(pd.InletSidePressure[k]) - pd.ManifoldDrop[k]).v();
    }
    for (std::size_t i = 1; i <= segments; ++i) {
        // Segment i lies between nodes i and i + 1, so NodeCount has to reach DivisionCount + 1
        // for fresh values here.
        pd.MiddlePressure[i] =
            ((Real(pd.InletSidePressure[i]) + pd.InletSidePressure[i + 1]) / 2.0).v();
    }
    for (std::size_t i = 1; i <= segments; ++i) {
        try {
            const Real n = pd.FlowIndex;
            const Real flow = GeneralPower(pd.SegmentFlow[i], n);
            const Real slit1 = GeneralPower(pd.Slit1Conductance[i], n);
            pd.Slit2EntryPressure[i] =
                (Real(pd.MiddlePressure[i]) - flow / slit1 * pd.Viscosity * pd.ShearRate).v();
            const Real flowAgain = GeneralPower(pd.SegmentFlow[i], n);
            const Real slit2 = GeneralPower(pd.Slit2Conductance[i], n);
            pd.LipEntryPressure[i] =
                (Real(pd.Slit2EntryPressure[i]) - flowAgain / slit2 * pd.Viscosity * pd.ShearRate)
                    .v();
        } catch (ArithmeticFault& fault) {
            // The fault is caught by reference, so the location added here travels with the
            // rethrow; earlier segments keep their new pressures.
            fault.Locate("in the pressure distribution at segment " + std::to_string(i),
                         "a segment flow or slit conductance is zero or negative, so the pressure "
                         "drop across the slits cannot be formed.");
            throw;
        }
    }
}

}  // namespace corvalith
