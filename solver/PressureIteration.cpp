/*
 * Finds the pressures along the manifold by repeated sweeps, then measures and evens out the
 * segment outflows. All state passes through ProblemData: a sweep forms new values in
 * TrialReducedPressure from ReducedPressure and the conductances, then copies them back. From
 * settled pressures MeasureDeviations derives flows and deviations, which AllSegmentsUniform
 * judges. AdjustSeriesConductances changes the conductances, so the pressures must be swept and
 * measured again after it.
 */
#include <string>

#include "solver/Stages.h"

namespace corvalith {

namespace {

// P[i] = ((T[i] + T[i+1]) / 2)^(1/n) for the pressures of the moment.
Real MeanPressurePower(const ProblemData& pd, std::size_t i, int sweepNumber) {
    // Formed outside the try block so that the handler can tell a mean of zero from a negative
    // one; PowerOf throws for both.
    const Real mean = (Real(pd.ReducedPressure[i]) + pd.ReducedPressure[i + 1]) / 2.0;
    try {
        return PowerOf(mean, pd.InverseFlowIndex);
    } catch (ArithmeticFault& fault) {
        const std::string where =
            sweepNumber > 0
                ? "in sweep " + std::to_string(sweepNumber) + " of the pressure iteration"
                : std::string("at the flow measurement after the pressure iteration");
        fault.Locate(where + ", segment " + std::to_string(i),
                     std::string("the mean manifold pressure there has fallen ") +
                         (mean.v() == 0.0 ? "to" : "below") +
                         " zero: the manifold is too narrow for this flow.");
        throw;
    }
}

// The powers P[1..N], in the order the sweep first needs them.
void MeanPressurePowers(const ProblemData& pd, int sweepNumber, SegmentArray& p) {
    const std::size_t n = pd.DivisionCount;
    // When several means are not positive, the first one tried is the one reported, so segment 1
    // is named only if 2 to N pass.
    for (std::size_t i = 2; i <= n; ++i) p[i] = MeanPressurePower(pd, i, sweepNumber).v();
    p[1] = MeanPressurePower(pd, 1, sweepNumber).v();
}

Real ReducedTotalOutflow(const ProblemData& pd, const SegmentArray& p) {
    Real w = 0.0;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i)
        w = w + Real(pd.SeriesConductance[i]) * p[i];
    return w;
}

}  // namespace

Real RootMeanSquare(int count, const double* values, Real reference) {
    Real sum = 0.0;
    for (int j = 0; j < count; ++j) {
        const Real d = Real(values[j]) - reference;
        sum = sum + d * d;
    }
    return SquareRoot(sum / static_cast<double>(count));
}

bool SweepReducedPressures(ProblemData& pd, double tolerance, int sweepNumber) {
    const std::size_t n = pd.DivisionCount;
    const Real flowIndex = pd.FlowIndex;
    const auto& t = pd.ReducedPressure;
    const auto& cs = pd.SeriesConductance;
    const auto& cm = pd.ManifoldConductance;
    auto& u = pd.TrialReducedPressure;

    // Powers and outflows come from the old pressures alone. Node 1 is not written by a sweep and
    // keeps its starting value of 1.
    SegmentArray p;
    MeanPressurePowers(pd, sweepNumber, p);
    SegmentArray r;
    for (std::size_t i = 1; i <= n; ++i) r[i] = (Real(cs[i]) * p[i]).v();

    const auto where = [sweepNumber] {
        return "in sweep " + std::to_string(sweepNumber) + " of the pressure iteration";
    };
    try {
        for (std::size_t k = 2; k <= n; ++k) {
            Real tail = 0.0;
            // Manifold segment k-1 carries half its own outflow plus all that leaves further on:
            // with n = 10 and k = 9, half of r[8] plus r[9] + r[10].
            for (std::size_t m = k; m <= n; ++m) tail = tail + r[m];
            const Real g = Real(cs[k - 1]) / (Real(2.0) * cm[k - 1]) * p[k - 1] + tail / cm[k - 1];
            u[k] = (Real(t[k - 1]) - PowerOf(g, flowIndex)).v();
        }
        const Real meanAtEnd = (Real(t[n]) + t[n + 1]) / 2.0;
        // Nothing flows out beyond the last segment, so the tail is gone; as p[n]^n is the mean
        // itself, the power splits into ratio × mean.
        const Real ratio = PowerOf(Real(cs[n]) / (Real(2.0) * cm[n]), flowIndex);
        u[n + 1] = (Real(t[n]) - meanAtEnd * ratio).v();
    } catch (ArithmeticFault& fault) {
        fault.Locate(where(), "the manifold flow cannot be formed from the segment conductances.");
        throw;
    }

    bool settled = true;
    for (std::size_t k = 2; k <= n + 1; ++k) {
        Real change;
        try {
            change = Abs((Real(u[k]) - t[k]) / u[k]);
        } catch (ArithmeticFault& fault) {
            fault.Locate(where() + ", node " + std::to_string(k),
                         "the manifold pressure there has fallen to zero: the manifold is too "
                         "narrow for this flow.");
            throw;
        }
        if (change.v() > tolerance) {
            settled = false;
            break;
        }
    }
    // Must follow the test: t refers to ReducedPressure, so copying earlier would make every
    // change zero. A fault above leaves the old pressures in place.
    for (std::size_t k = 2; k <= n + 1; ++k) pd.ReducedPressure[k] = u[k];
    return settled;
}

void MeasureDeviations(ProblemData& pd) {
    const std::size_t n = pd.DivisionCount;
    SegmentArray p;
    for (std::size_t i = 1; i <= n; ++i) p[i] = MeanPressurePower(pd, i, 0).v();
    const Real w = ReducedTotalOutflow(pd, p);
    try {
        for (std::size_t i = 1; i <= n; ++i) {
            const Real cs = pd.SeriesConductance[i];
            // Compares the segment with an even split: n = 10, w = 2 and cs × p = 0.21 give 0.05,
            // or 5 % above the mean.
            pd.FlowDeviation[i] = (Real(static_cast<double>(n)) * cs * p[i] / w - 1.0).v();
            pd.SegmentFlow[i] = (Real(pd.PressureFactor) * cs * p[i]).v();
        }
        pd.DeviationRms = RootMeanSquare(static_cast<int>(n), &pd.FlowDeviation[1], 0.0).v();
    } catch (ArithmeticFault& fault) {
        fault.Locate("at the flow deviations after the pressure iteration",
                     "the segment outflows are too large or too small for a double.");
        throw;
    }
}

bool AllSegmentsUniform(const ProblemData& pd) {
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        // Exactly 0.01 still passes. The deviations are those of the last MeasureDeviations call.
        if (Abs(pd.FlowDeviation[i]).v() > 0.01) return false;
    }
    return true;
}

void AdjustSeriesConductances(ProblemData& pd) {
    const std::size_t n = pd.DivisionCount;
    SegmentArray p;
    for (std::size_t i = 1; i <= n; ++i) p[i] = MeanPressurePower(pd, i, 0).v();
    try {
        const Real mean = ReducedTotalOutflow(pd, p) / static_cast<double>(n);
        // Makes cs × p equal the mean at the present pressures: mean 0.2 and p = 0.8 give 0.25.
        // The total is summed beforehand because this loop overwrites its terms.
        for (std::size_t i = 1; i <= n; ++i) pd.SeriesConductance[i] = (mean / p[i]).v();
    } catch (ArithmeticFault& fault) {
        fault.Locate("at the adjustment of the segment conductances",
                     "the segment outflows are too large or too small for a double.");
        throw;
    }
}

}  // namespace corvalith
