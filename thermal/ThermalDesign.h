#pragma once

#include "design/DieDesign.h"
#include "fluid/Melt.h"
#include "thermal/DieTemperature.h"

namespace corvalith {

// The redesign loop settles when no slit(1) length moves by more than this
// fraction of itself from one design to the next.
inline constexpr double ThermalDesignTolerance = 1e-9;
inline constexpr int ThermalDesignMaxRedesigns = 100;

struct ThermalDieDesign {
    DieDesign Design;          // made for the element shifts of its own die temperatures
    DieDesign Isothermal;      // the same rule with the melt at its inlet temperature throughout
    int Redesigns = 0;         // thermal networks solved, each followed by a design
    double Slit1Change = 0.0;  // the last redesign's largest relative slit(1) change
    // The designed die's thermal network (initial lip height), and its
    // inlet pressure (Pa) with the melt at the inlet temperature throughout.
    ThermalNetwork Network;
    double IsothermalInletPressure = 0.0;
};

// The die that lets every segment out Q/N with the die temperatures: designed
// isothermally, then, until the slit(1) lengths settle, the designed die's
// thermal network gives every element's time-temperature shift and the die is
// designed again for them (DesignOptions::Shifts). `designMelt` as for
// DesignDie (none: the inputs' power law); `melt.AtInlet` is the same melt in
// SI for the thermal network. Throws DesignRefused, ThermalError.
ThermalDieDesign DesignDieWithTemperatures(const ProblemData& inputs, const DesignOptions& options,
                                           const ThermalMelt& melt, const ThermalInput& input,
                                           const Melt* designMelt);

}  // namespace corvalith
