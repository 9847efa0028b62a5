#include "thermal/ThermalDesign.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "solver/Accuracy.h"
#include "solver/ForwardNetwork.h"

namespace corvalith {

namespace {

constexpr int NewtonSteps = 100;

DieDesign Design(const ProblemData& inputs, const DesignOptions& options, const Melt* melt) {
    return melt != nullptr ? DesignDie(inputs, options, *melt) : DesignDie(inputs, options);
}

// The designed die as the network takes it.
ProblemData Designed(const DieDesign& design) {
    ProblemData pd = design.Inputs;
    ApplySegmentProfiles(design.Profiles(), pd);
    return pd;
}

ThermalNetwork Temperatures(const DieDesign& design, const ThermalMelt& melt,
                            const ThermalInput& input, const ThermalNetwork* start) {
    ThermalNetwork network = SolveThermalNetwork(Designed(design), melt, input, ConvergedTolerance,
                                                 NewtonSteps, {}, start);
    if (!network.Settled)
        throw DesignRefused("the designed die's temperatures do not settle: " + network.Problem);
    return network;
}

}  // namespace

ThermalDieDesign DesignDieWithTemperatures(const ProblemData& inputs, const DesignOptions& options,
                                           const ThermalMelt& melt, const ThermalInput& input,
                                           const Melt* designMelt) {
    ThermalDieDesign result;
    DesignOptions shifted = options;
    shifted.Shifts = {};
    result.Isothermal = Design(inputs, shifted, designMelt);
    result.Design = result.Isothermal;
    const ThermalNetwork* start = nullptr;
    while (true) {
        if (result.Redesigns == ThermalDesignMaxRedesigns)
            throw DesignRefused("the slit(1) lengths do not settle with the die temperatures in " +
                                std::to_string(ThermalDesignMaxRedesigns) +
                                " redesigns (the last moved one by " +
                                std::to_string(result.Slit1Change) + " of itself)");
        ++result.Redesigns;
        result.Network = Temperatures(result.Design, melt, input, start);
        start = &result.Network;
        shifted.Shifts = result.Network.Shifts;
        DieDesign next = Design(inputs, shifted, designMelt);
        result.Slit1Change = 0.0;
        for (std::size_t i = 0; i < next.Segments.size(); ++i)
            result.Slit1Change = std::max(
                result.Slit1Change,
                std::fabs(next.Segments[i].Slit1Length - result.Design.Segments[i].Slit1Length) /
                    next.Segments[i].Slit1Length);
        result.Design = std::move(next);
        if (result.Slit1Change <= ThermalDesignTolerance) break;
    }
    // The check: the last design's own temperatures.
    const ThermalNetwork last = result.Network;
    result.Network = Temperatures(result.Design, melt, input, &last);
    const MeltNetwork iso =
        SolveMeltNetwork(Designed(result.Design), melt.AtInlet, ConvergedTolerance, NewtonSteps);
    if (!iso.Settled)
        throw DesignRefused(
            "the designed die's network with the melt at its inlet temperature "
            "does not settle");
    result.IsothermalInletPressure = iso.NodePressure[0];
    return result;
}

}  // namespace corvalith
