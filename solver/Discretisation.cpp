/*
 * Derives the constants and the per-segment geometry from the die's inputs. DeriveConstants comes
 * first, since DiscretiseDie needs its segment width, and both need the division count already in
 * place. An arithmetic fault is given its place and meaning here and then passed on.
 */
#include <string>

#include "solver/Stages.h"

namespace corvalith {

void DeriveConstants(ProblemData& pd) {
    // Nodes bound the segments, so there is one more of them; the 8-bit type requires a division
    // count below 255.
    pd.NodeCount = static_cast<std::uint8_t>(pd.DivisionCount + 1);
    const Real n = pd.FlowIndex;
    try {
        pd.InverseFlowIndex = (Real(1.0) / n).v();
    } catch (ArithmeticFault& fault) {
        fault.Locate("at the inverse of the flow index",
                     "the flow index is zero; a power-law fluid needs a flow index above zero.");
        throw;
    }
    try {
        // A flow index of 0.5 gives 1 / 2 = 0.5.
        pd.LipExponent = (Real(1.0) / (Real(2.0) * n + 1.0)).v();
    } catch (ArithmeticFault& fault) {
        fault.Locate("at the lip exponent 1 / (2n + 1)",
                     "the flow index is -0.5; a power-law fluid needs a flow index above zero.");
        throw;
    }
    pd.SegmentWidth = (Real(pd.DieLength) / static_cast<double>(pd.DivisionCount)).v();
}

void DiscretiseDie(ProblemData& pd) {
    const Real dieLength = pd.DieLength;
    const Real dx = pd.SegmentWidth;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        try {
            // The middle of the segment. A die of 32.5 cm in 20 divisions has segments of 1.625
            // cm, and segment 1 lies at 0.8125 cm. A radius tapering from 2.0 to 1.0 cm is 1.975
            // cm there.
            const Real position = (Real(static_cast<double>(i)) - 0.5) * dx;
            pd.Position[i] = position.v();
            const auto linear = [&](double inlet, double end) {
                return (Real(inlet) - (Real(inlet) - end) / dieLength * position).v();
            };
            pd.ManifoldRadius[i] = linear(pd.ManifoldRadiusInlet, pd.ManifoldRadiusEnd);
            pd.Slit1Length[i] = linear(pd.Slit1LengthInlet, pd.Slit1LengthEnd);
            pd.Slit2Length[i] = linear(pd.Slit2LengthInlet, pd.Slit2LengthEnd);
            pd.ManifoldPieceLength[i] = pd.SegmentWidth;
        } catch (ArithmeticFault& fault) {
            // A die length of zero gets through DeriveConstants with a segment width of 0 and
            // first fails here, in the taper's division.
            fault.Locate("at the discretisation of segment " + std::to_string(i),
                         pd.DieLength == 0.0 ? "the die length is zero; it must be above zero."
                                             : "a length or radius is too large for a double.");
            throw;
        }
    }
}

}  // namespace corvalith
