#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvalith {

inline constexpr int MaxDivisionCount = 100;
inline constexpr int MinDivisionCount = 10;

// 1-based, as every formula numbers segments and nodes; element 0 is unused.
using SegmentArray = std::array<double, MaxDivisionCount + 1>;
using NodeArray = std::array<double, MaxDivisionCount + 2>;

// The whole state of one calculation. Each calculation overwrites what it
// uses; elements past the current counts keep older values and are never read.
struct ProblemData {
    // Inputs.
    double DieLength = 0.0;
    double Slit1Height = 0.0;
    double Slit2Height = 0.0;
    double InitialLipHeight = 0.0;
    double Slit1LengthInlet = 0.0;
    double Slit1LengthEnd = 0.0;
    double Slit2LengthInlet = 0.0;
    double Slit2LengthEnd = 0.0;
    double LipLength = 0.0;
    double ManifoldRadiusInlet = 0.0;
    double ManifoldRadiusEnd = 0.0;
    double TotalFlowRate = 0.0;
    double Viscosity = 0.0;  // gf.s/cm2
    double ShearRate = 0.0;
    double FlowIndex = 0.0;
    std::uint8_t DivisionCount = 0;
    std::uint8_t NodeCount = 0;

    // Derived scalars.
    double InverseFlowIndex = 0.0;
    double LipExponent = 0.0;
    double SegmentWidth = 0.0;
    double InletConductance1 = 0.0;
    double InletConductance2 = 0.0;
    double InletConductance3 = 0.0;
    double SlitPressureDrop = 0.0;
    double InletPressure = 0.0;  // gf/cm2
    double PressureFactor = 0.0;
    double TotalPressureKgf = 0.0;
    double AdjustedFlowRate = 0.0;
    double DeviationRms = 0.0;

    // Segment arrays.
    SegmentArray Position{};
    SegmentArray ManifoldRadius{};
    SegmentArray Slit1Length{};
    SegmentArray Slit2Length{};
    // Length of the manifold piece along segment i: the segment width unless
    // the manifold runs inclined, as in a coat-hanger die.
    SegmentArray ManifoldPieceLength{};
    SegmentArray ManifoldFlow{};
    SegmentArray ManifoldDrop{};
    SegmentArray Slit1Conductance{};
    SegmentArray Slit2Conductance{};
    SegmentArray LipConductance{};
    SegmentArray ManifoldConductance{};
    SegmentArray SeriesConductance{};
    SegmentArray FlowDeviation{};
    SegmentArray LipOpening{};
    SegmentArray SegmentFlow{};
    SegmentArray ManifoldTime{};
    SegmentArray SlitTime{};
    SegmentArray MidFlow{};
    SegmentArray RetentionTime{};

    // Node arrays.
    NodeArray ReducedPressure{};
    NodeArray TrialReducedPressure{};

    // Flags and names.
    std::string ResultFileName;
    bool BeforeResultsWritten = false;
    bool PressureInMPa = false;
    double ViscosityAsEntered = 0.0;

    // Pressure distribution, gf/cm2.
    NodeArray InletSidePressure{};
    SegmentArray MiddlePressure{};
    SegmentArray Slit2EntryPressure{};
    SegmentArray LipEntryPressure{};
};

}  // namespace corvalith
