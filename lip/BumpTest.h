#pragma once

#include <cstddef>
#include <vector>

#include "lip/BoltFlow.h"
#include "lip/BoltSchedule.h"

namespace corvalith {

// A bump test: bolt K turned by T turns from the current openings, the
// profile measured before and after.
struct BumpColumn {
    std::size_t Bolt = 0;  // from 1
    double Turns = 0.0;
    // Gap change at every bolt per unit advance of the bolt, its own entry
    // 1 by the meaning of an advance: as measured, and as the influence
    // matrix the schedule holds has it.
    std::vector<double> Measured;
    std::vector<double> Model;
    // Outflow change per segment, % of the mean per turn: measured, the
    // network's for the measured column, and the network's for the model's.
    std::vector<double> MeasuredResponse;
    std::vector<double> FittedResponse;
    std::vector<double> ModelResponse;
    double LargestMiss = 0.0;  // largest |fitted - measured response|
    int ForwardRuns = 0;
};

// The column of the influence matrix that bolt K's bump gives: the gap
// changes at the other bolts whose lip change, through the network at the
// current openings (a forward run with the turns applied, not the slope),
// gives the measured change of the profile (`changePercent`: after less
// before, % of the mean, per segment) most nearly in least squares. Gauss-
// Newton on the other bolts' entries, the network's slopes as the Jacobian.
// Throws BoltInputError for a bolt not on the die or no turn, and
// SensitivityNotSettled.
BumpColumn IdentifyBump(const BoltNetwork& network, const BoltSchedule& schedule, std::size_t bolt,
                        double turns, const std::vector<double>& changePercent);

}  // namespace corvalith
