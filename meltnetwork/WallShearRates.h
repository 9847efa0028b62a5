#pragma once

#include <optional>

#include "fluid/Fluid.h"
#include "fluid/Melt.h"
#include "solver/ProblemData.h"

namespace corvalith {

// The lowest and highest wall shear rate (1/s) over the die's elements —
// every manifold piece at the flow it carries (pd.MidFlow), and slit(1),
// slit(2) and lip of every segment at its outflow — in the state `pd` holds
// after a finished calculation (flows in cm3/s, lengths in cm). `melt` is
// the melt the network was solved for; without one the die holds a power
// law of flow index pd.FlowIndex, whose wall rates follow from the flows
// alone: slit (2n+1)/(3n) 6q/H^2, tube (3n+1)/(4n) 4Q/(pi R^3). Empty when
// an element has no positive flow. The one span of every front end: the
// command line's summary, JSON and warnings, and the workbench's chart.
std::optional<ValueRange> WallShearRateSpan(const ProblemData& pd, const Melt* melt);

}  // namespace corvalith
