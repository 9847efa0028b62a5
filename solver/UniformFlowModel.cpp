/*
 * Builds the starting state of the pressure iteration by assuming that every segment lets out the
 * same flow. The manifold and slit pressure drops at that flow give the inlet pressure, which then
 * scales the node pressures to fractions of itself and yields the factor that turns reduced flows
 * into real ones. Last come the conductances of each segment, the coefficients of the sweeps. Each
 * step leaves its results in ProblemData for the next, so BuildUniformFlowModel fixes the order.
 */
#include <string>

#include "solver/Stages.h"

namespace corvalith {

namespace {

constexpr double Pi = 3.1415926;

constexpr const char* GeometryMeaning =
    "slit heights, slit lengths, the lip and the manifold radius must all be above zero, as must "
    "the fluid values.";

// dx × H × H × n × γ0 / (4n + 2) × (H / (2L))^(1/n)
Real SlitConductance(const ProblemData& pd, Real height, Real length) {
    // For a Newtonian fluid, n = 1, this comes to dx × H³ × γ0 / (12L), the usual flow through a
    // narrow slit.
    const Real n = pd.FlowIndex;
    const Real t = PowerOf(height / (Real(2.0) * length), pd.InverseFlowIndex);
    return Real(pd.SegmentWidth) * height * height * n * pd.ShearRate / (Real(4.0) * n + 2.0) * t;
}

template <class Step>
void AtSegment(std::size_t i, const char* what, const char* meaning, Step&& step) {
    // Only arithmetic faults are given a place; catching by reference and rethrowing with a bare
    // throw passes on the same object, with what Locate added.
    try {
        step();
    } catch (ArithmeticFault& fault) {
        fault.Locate(std::string("at ") + what + " of segment " + std::to_string(i), meaning);
        throw;
    }
}

template <class Step>
void AtStep(const char* what, const char* meaning, Step&& step) {
    try {
        step();
    } catch (ArithmeticFault& fault) {
        fault.Locate(std::string("at ") + what, meaning);
        throw;
    }
}

}  // namespace

void ComputeManifoldDrops(ProblemData& pd) {
    const Real q = pd.TotalFlowRate;
    const Real n = pd.FlowIndex;
    const Real eta = pd.Viscosity;
    const Real gamma0 = pd.ShearRate;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        const Real dx = pd.ManifoldPieceLength[i];
        // A flow of zero or less would fail in the logarithm of the first power below, so the
        // message is chosen to blame the flow, not the geometry.
        const char* meaning =
            q <= 0.0 ? "the total flow rate must be above zero." : GeometryMeaning;
        AtSegment(i, "the manifold pressure drop under uniform outflow", meaning, [&] {
            const Real r = pd.ManifoldRadius[i];
            // Under uniform outflow the manifold flow falls linearly along the die: q = 100,
            // DieLength = 50 and Position = 10 leave 80.
            pd.ManifoldFlow[i] = (q - q / pd.DieLength * pd.Position[i]).v();
            const Real a = PowerOf(pd.ManifoldFlow[i], n);
            const Real b = PowerOf((Real(3.0) * n + 1.0) / (Real(Pi) * n * r * r * r * gamma0), n);
            // With n = 1 this reduces to 8 × η × Q × dx / (π × r⁴), the Hagen-Poiseuille drop in a
            // round pipe.
            pd.ManifoldDrop[i] = (eta * gamma0 * 2.0 * dx / r * a * b).v();
        });
    }
}

void ComputeInletConductances(ProblemData& pd) {
    AtSegment(1, "the initial conductances", GeometryMeaning, [&] {
        const Real n = pd.FlowIndex;
        const Real gamma0 = pd.ShearRate;
        const Real dx = pd.SegmentWidth;
        const Real h1 = pd.Slit1Height;
        const Real h2 = pd.Slit2Height;
        // Taken from the input because LipOpening is filled only later, by SetInitialLipOpenings.
        const Real h0 = pd.InitialLipHeight;
        const Real t1 = PowerOf(h1 / (Real(2.0) * pd.Slit1Length[1]), pd.InverseFlowIndex);
        const Real t2 = PowerOf(h2 / (Real(2.0) * pd.Slit2Length[1]), pd.InverseFlowIndex);
        const Real t3 = PowerOf(h0 / (Real(2.0) * pd.LipLength), pd.InverseFlowIndex);
        pd.InletConductance1 = (dx * h1 * h1 * n * gamma0 / (Real(4.0) * n + 2.0) * t1).v();
        pd.InletConductance2 = (dx * h2 * h2 * n * gamma0 / (Real(4.0) * n + 2.0) * t2).v();
        pd.InletConductance3 = (dx * h0 * h0 * n * gamma0 / (Real(4.0) * n + 2.0) * t3).v();
    });
}

void ComputeSlitPressureDrop(ProblemData& pd) {
    AtStep("the outlet pressure drop of segment 1 at uniform flow",
           pd.TotalFlowRate <= 0.0 ? "the total flow rate must be above zero." : GeometryMeaning,
           [&] {
               const Real n = pd.FlowIndex;
               const Real a =
                   PowerOf(Real(pd.TotalFlowRate) / static_cast<double>(pd.DivisionCount), n);
               const Real b1 = PowerOf(pd.InletConductance1, n);
               const Real b2 = PowerOf(pd.InletConductance2, n);
               const Real b3 = PowerOf(pd.InletConductance3, n);
               // Slit 1, slit 2 and the lip carry the same flow one after another, so their drops
               // add: n = 1, conductances 2, 4 and 4 and a segment flow of 3 give (0.5 + 0.25 +
               // 0.25) × 3 = 3, times viscosity and shear rate.
               pd.SlitPressureDrop = (((Real(1.0) / b1 + Real(1.0) / b2) + Real(1.0) / b3) * a *
                                      pd.Viscosity * pd.ShearRate)
                                         .v();
           });
}

void ComputeInletPressure(ProblemData& pd) {
    // The slits of segment 1 are fed at the pressure of its middle, half a manifold drop below the
    // inlet.
    AtStep("the die inlet pressure", "the pressures are too large for a double.",
           [&] { pd.InletPressure = (Real(0.5) * pd.ManifoldDrop[1] + pd.SlitPressureDrop).v(); });
}

void ComputeStartingPressures(ProblemData& pd) {
    AtStep("the starting reduced pressures",
           "the die inlet pressure comes out as zero, so no pressure can be measured "
           "against it; check the viscosity and the shear rate.",
           [&] {
               // Node 1 is the inlet, the unit of all reduced pressures. It is set in both arrays
               // because the sweeps write only the nodes from 2 on.
               pd.TrialReducedPressure[1] = 1.0;
               pd.ReducedPressure[1] = 1.0;
               for (std::size_t k = 2; k <= pd.NodeCount; ++k) {
                   // An inlet pressure of 200 with drops of 10 and 6 gives 1, 0.95, 0.92. The
                   // sweeps read up to node DivisionCount + 1, so NodeCount must reach that far.
                   pd.ReducedPressure[k] = (Real(pd.ReducedPressure[k - 1]) -
                                            Real(pd.ManifoldDrop[k - 1]) / pd.InletPressure)
                                               .v();
               }
           });
}

void SetInitialLipOpenings(ProblemData& pd) {
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) pd.LipOpening[i] = pd.InitialLipHeight;
}

void ComputePressureFactor(ProblemData& pd) {
    AtStep("the pressure factor",
           "the die inlet pressure and the fluid values must give a positive ratio.", [&] {
               // MeasureDeviations multiplies cs × p by this to get SegmentFlow in real units.
               pd.PressureFactor =
                   PowerOf(Real(pd.InletPressure) / (Real(pd.Viscosity) * pd.ShearRate),
                           pd.InverseFlowIndex)
                       .v();
           });
}

void ComputeSegmentConductances(ProblemData& pd) {
    const Real n = pd.FlowIndex;
    const Real inverseN = pd.InverseFlowIndex;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        AtSegment(i, "the conductances", GeometryMeaning, [&] {
            pd.Slit1Conductance[i] = SlitConductance(pd, pd.Slit1Height, pd.Slit1Length[i]).v();
            pd.Slit2Conductance[i] = SlitConductance(pd, pd.Slit2Height, pd.Slit2Length[i]).v();
            // Reads the opening of each segment, so SetInitialLipOpenings has to run first.
            pd.LipConductance[i] = SlitConductance(pd, pd.LipOpening[i], pd.LipLength).v();
            const Real r = pd.ManifoldRadius[i];
            const Real t = PowerOf(r / (Real(2.0) * pd.ManifoldPieceLength[i]), inverseN);
            pd.ManifoldConductance[i] =
                (Real(Pi) * n * r * r * r * pd.ShearRate / (Real(3.0) * n + 1.0) * t).v();
            const Real c1 = PowerOf(pd.Slit1Conductance[i], n);
            const Real c2 = PowerOf(pd.Slit2Conductance[i], n);
            const Real c3 = PowerOf(pd.LipConductance[i], n);
            const Real s = (Real(1.0) / c1 + Real(1.0) / c2) + Real(1.0) / c3;
            // One conductance that stands for all three in series. At a given flow each drop goes
            // with (1/c)^n, hence the sum of powers: with n = 0.5 and three conductances of 1, s =
            // 3 and the result is 1/9.
            pd.SeriesConductance[i] = (Real(1.0) / PowerOf(s, inverseN)).v();
        });
    }
}

void BuildUniformFlowModel(ProblemData& pd) {
    ComputeManifoldDrops(pd);
    ComputeInletConductances(pd);
    ComputeSlitPressureDrop(pd);
    ComputeInletPressure(pd);
    ComputeStartingPressures(pd);
    SetInitialLipOpenings(pd);
    ComputePressureFactor(pd);
    ComputeSegmentConductances(pd);
}

}  // namespace corvalith
