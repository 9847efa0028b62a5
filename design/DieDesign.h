#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include "fluid/Melt.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/ForwardNetwork.h"
#include "solver/ProblemData.h"

namespace corvalith {

// The design's pressures are given and written in MPa.
inline constexpr double MpaPerGfCm2 = 9.80665e-5;

// How the manifold radius is chosen along the die.
enum class ManifoldRule {
    Taper,          // the die's own radii, linear from inlet to end
    ConstantShear,  // wall shear stress of the manifold equal to slit(1)'s (for a
                    // power law the same as equal wall shear rates)
};

// How long each manifold piece is.
enum class ManifoldPath {
    Straight,  // one segment width, as the calculation's network has it
    Inclined,  // along the preland's back edge, as in a coat-hanger die
};

struct DesignOptions {
    ManifoldRule Manifold = ManifoldRule::Taper;
    ManifoldPath Path = ManifoldPath::Straight;
    // The one free constant: slit(1) length of the last segment at its middle
    // (default: the die's slit(1) length at the die end), or the inlet pressure.
    std::optional<double> Slit1End;       // cm
    std::optional<double> InletPressure;  // gf/cm2
    // Constant shear only: floor of the radius (default 1.5 slit(1) heights)
    // and, when given, the radius at the die inlet the rule is scaled to.
    std::optional<double> RadiusMin;    // cm
    std::optional<double> RadiusInlet;  // cm
    // The time-temperature shift of every element the die is designed for,
    // as the thermal network gives them (each element passes its flow at the
    // stress the melt needs for shift times that flow); empty: 1 everywhere,
    // the isothermal design. The constant-shear radius rule does not take them.
    ElementShifts Shifts;
};

// Default floor of the constant-shear radius, in slit(1) heights: an
// inclined path needs a manifold wider than slit(1) is high.
inline constexpr double DefaultRadiusMinInSlit1Heights = 1.5;

struct DesignedSegment {
    double Position = 0.0;           // cm from the die inlet, segment middle
    double ManifoldRadius = 0.0;     // cm
    double Slit1Length = 0.0;        // cm
    double PieceLength = 0.0;        // cm, manifold piece along its centre line
    double ManifoldFlow = 0.0;       // cm3/s at the segment middle
    double ManifoldPressure = 0.0;   // gf/cm2 at the segment middle
    double ManifoldShearRate = 0.0;  // 1/s, wall
    double Slit1ShearRate = 0.0;     // 1/s, wall
    double RetentionTime = 0.0;      // s, inlet to lip exit
};

struct DieDesign {
    ProblemData Inputs;  // the die's inputs, discretised
    DesignOptions Options;
    std::vector<DesignedSegment> Segments;
    std::vector<double> NodePressure;  // gf/cm2, die inlet first
    double InletPressure = 0.0;        // gf/cm2
    int PathIterations = 1;
    // The melt designed for when it is not the inputs' power law.
    std::optional<Melt> MeltLaw;

    // The geometry for the forward network.
    SegmentProfiles Profiles() const;
};

// A design that cannot be made; the text names the cause.
class DesignRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The slit(1) lengths (and manifold radii) with which every segment of the
// die whose inputs `inputs` holds lets out Q / N, slit(2) and the lip as
// they are. `inputs` as ReadInputFields leaves it. Throws DesignRefused.
DieDesign DesignDie(const ProblemData& inputs, const DesignOptions& options);
// The same for a generalized Newtonian melt in place of the inputs' power
// law: every element through the melt's element laws, as its network has them.
DieDesign DesignDie(const ProblemData& inputs, const DesignOptions& options, const Melt& melt);

// Manifold piece lengths of a manifold whose centre line follows the back
// edge of a preland of these slit(1) lengths (segment middles), segments
// `width` wide: the width and the change of slit(1) length combined.
std::vector<double> InclinedPieceLengths(const std::vector<double>& slit1Length, double width);

// The designed die through the forward network, settled to ConvergedTolerance
// (a melt's design through the melt network, its Newton steps as sweeps).
struct DesignCheck {
    bool Settled = false;
    int Sweeps = 0;
    double LargestDeviation = 0.0;  // largest |outflow / (Q / N) - 1|
    int Segment = 0;                // where it is
    double LargestSpread = 0.0;     // largest |deviation from the mean outflow|
    double InletPressure = 0.0;     // gf/cm2, as the network derives it
    bool LipAdjustmentNeeded = true;
    ProblemData Network;  // the settled state
};
DesignCheck CheckDesign(const DieDesign& design);

// A die designed on the straight path, built as a coat hanger: its manifold
// along the preland's back edge, through the forward network; for a design
// made on the inclined path the same as CheckDesign.
DesignCheck CheckAsBuiltInclined(const DieDesign& design);

// Largest deviation from the mean outflow of the designed geometry for a
// melt of another flow index (same viscosity at the standard shear rate).
// A power-law design only: none for a melt's.
struct RobustnessRow {
    double FlowIndex = 0.0;
    double LargestDeviation = 0.0;  // fraction; NaN never: Settled false instead
    bool Settled = false;
};
std::vector<RobustnessRow> DesignRobustness(const DieDesign& design,
                                            const std::vector<double>& flowIndices);

// Flow indices of the robustness table: 0.2 to 1.0 by 0.1.
std::vector<double> RobustnessFlowIndices();

// The straight tapers nearest to the design (least squares over the segment
// middles), as the data file gives them: values at die inlet and die end.
struct StraightTapers {
    double Slit1Inlet = 0.0;
    double Slit1End = 0.0;
    double RadiusInlet = 0.0;
    double RadiusEnd = 0.0;
};
StraightTapers NearestStraightTapers(const DieDesign& design);

}  // namespace corvalith
