/*
 * Turns the adjusted network into lip openings, segment outflows, manifold flows and retention
 * times. The functions share one ProblemData and run in the order they stand here: the manifold
 * flows need the segment outflows, and the retention times need the openings, the outflows and the
 * manifold flows. Segments count from 1.
 */
#include <string>

#include "solver/Stages.h"

namespace corvalith {

namespace {

constexpr double Pi = 3.1415926;

// The mean of the pressures at the segment's two nodes, raised to 1/n; segment i lies between
// nodes i and i + 1, so the last segment reads one node beyond the division count.
Real MeanPressurePower(const ProblemData& pd, std::size_t i) {
    return PowerOf((Real(pd.ReducedPressure[i]) + pd.ReducedPressure[i + 1]) / 2.0,
                   pd.InverseFlowIndex);
}

}  // namespace

void ComputeLipOpenings(ProblemData& pd) {
    const Real n = pd.FlowIndex;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        try {
            // Slits and lip are in series: the same flow passes all three and their pressure drops
            // add, so the terms 1/C^n add too. What the slits leave of the total belongs to the
            // lip. With n = 1, a series conductance of 1 and slits of 4 each, d = 1 - 0.25 - 0.25
            // = 0.5 and the lip conductance is 2. At zero or below no opening fits.
            const Real d = Real(1.0) / PowerOf(pd.SeriesConductance[i], n) -
                           Real(1.0) / PowerOf(pd.Slit1Conductance[i], n) -
                           Real(1.0) / PowerOf(pd.Slit2Conductance[i], n);
            pd.LipConductance[i] = (Real(1.0) / PowerOf(d, pd.InverseFlowIndex)).v();
            // Solves the lip's conductance for its opening h, from h^(2n + 1) = 2 * LipLength *
            // f^n. With n = 1, doubling the conductance widens the lip by the cube root of 2,
            // about 1.26.
            const Real f = (Real(4.0) * n + 2.0) * pd.LipConductance[i] /
                           (Real(pd.SegmentWidth) * n * pd.ShearRate);
            pd.LipOpening[i] =
                PowerOf(Real(2.0) * pd.LipLength * PowerOf(f, n), pd.LipExponent).v();
        } catch (ArithmeticFault& fault) {
            fault.Locate("at the lip adjustment of segment " + std::to_string(i),
                         "the two slits alone already pass less than the mean flow, so no lip "
                         "opening can balance the die.");
            throw;
        }
    }
}

void ComputeAdjustedFlows(ProblemData& pd) {
    const std::size_t n = pd.DivisionCount;
    try {
        SegmentArray p;
        for (std::size_t i = 1; i <= n; ++i) p[i] = MeanPressurePower(pd, i).v();
        Real total = 0.0;
        for (std::size_t i = 1; i <= n; ++i) {
            total = total + Real(pd.PressureFactor) * pd.SeriesConductance[i] * p[i];
        }
        pd.AdjustedFlowRate = total.v();
        for (std::size_t i = 1; i <= n; ++i) {
            pd.SegmentFlow[i] = (Real(pd.PressureFactor) * pd.SeriesConductance[i] * p[i]).v();
        }
    } catch (ArithmeticFault& fault) {
        fault.Locate("at the flow after lip adjustment",
                     "the segment outflows are too large for a double.");
        throw;
    }
}

// Flow in the manifold at the middle of each segment: half of the segment's own outflow plus that
// of all segments after it. Going one segment on takes off half of both neighbours' outflows.
// Outflows of 2, 2, 2 give 5, 3, 1.
void ComputeMidFlows(ProblemData& pd) {
    const std::size_t n = pd.DivisionCount;
    const auto& q = pd.SegmentFlow;
    Real rest = 0.0;
    for (std::size_t k = 2; k <= n; ++k) rest = rest + q[k];
    pd.MidFlow[1] = (Real(q[1]) / 2.0 + rest).v();
    for (std::size_t k = 2; k <= n; ++k) {
        pd.MidFlow[k] = (Real(pd.MidFlow[k - 1]) - (Real(q[k - 1]) + q[k]) / 2.0).v();
    }
}

void ComputeRetentionTimes(ProblemData& pd) {
    const std::size_t n = pd.DivisionCount;
    const Real dx = pd.SegmentWidth;
    const auto& r = pd.ManifoldRadius;
    // Volume of the two slits and the lip over one segment width, divided by the segment's
    // outflow.
    const auto slitTime = [&](std::size_t i) {
        return ((Real(pd.Slit1Length[i]) * pd.Slit1Height +
                 Real(pd.Slit2Length[i]) * pd.Slit2Height + Real(pd.LipLength) * pd.LipOpening[i]) *
                dx / pd.SegmentFlow[i])
            .v();
    };
    // Declared outside the try block so that the handler can name the segment that failed.
    std::size_t i = 1;
    try {
        // The factor 0.5 is there because the melt travels just half a segment from the inlet to
        // the middle of segment 1.
        pd.ManifoldTime[1] = (Real(Pi) * r[1] * r[1] * dx / pd.MidFlow[1] * 0.5).v();
        pd.SlitTime[1] = slitTime(1);
        pd.RetentionTime[1] = (Real(pd.ManifoldTime[1]) + pd.SlitTime[1]).v();
        for (i = 2; i <= n; ++i) {
            // From middle to middle: half a segment at the previous radius and flow, half at this
            // one, added to the time already spent in the manifold up to the previous middle.
            pd.ManifoldTime[i] = (Real(Pi) * dx / 2.0 *
                                      (Real(r[i - 1]) * r[i - 1] / pd.MidFlow[i - 1] +
                                       Real(r[i]) * r[i] / pd.MidFlow[i]) +
                                  pd.ManifoldTime[i - 1])
                                     .v();
            pd.SlitTime[i] = slitTime(i);
            pd.RetentionTime[i] = (Real(pd.ManifoldTime[i]) + pd.SlitTime[i]).v();
        }
    } catch (ArithmeticFault& fault) {
        fault.Locate("at the retention time of segment " + std::to_string(i),
                     "a manifold flow or segment outflow there is zero, so the melt would never "
                     "leave.");
        throw;
    }
}

}  // namespace corvalith
