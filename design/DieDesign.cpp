#include "design/DieDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "fluid/ElementLaws.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/Stages.h"

namespace corvalith {

namespace {

// The network's own value, so that the design and the forward calculation
// use the same pipe law.
constexpr double Pi = 3.1415926;
constexpr int MaxPathIterations = 2000;
// Relative change of the piece lengths at which the inclined path counts as found.
constexpr double PathTolerance = 1e-14;
// Newton steps of the melt network, as the calculation allows them.
constexpr int MeltNewtonSteps = 100;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Mpa(double gfPerCm2) { return Number(gfPerCm2 * 9.80665e-5) + " MPa"; }

void RequirePositive(double value, const char* what) {
    if (!(value > 0.0) || !std::isfinite(value))
        throw DesignRefused(std::string("the design needs ") + what + " above zero (it is " +
                            Number(value) + ")");
}

// The power-law element laws of the network, in gf/cm2 and cm3/s.
struct Laws {
    double n, etaGamma, gamma0, dx;

    // Pressure drop of slit height h, length l, width dx passing q.
    double SlitDrop(double h, double l, double q) const {
        return etaGamma * std::pow(q * (4.0 * n + 2.0) / (dx * h * h * n * gamma0), n) * 2.0 * l /
               h;
    }
    // The slit law solved for the length.
    double SlitLength(double h, double drop, double q) const {
        return drop / etaGamma * h / 2.0 /
               std::pow(q * (4.0 * n + 2.0) / (dx * h * h * n * gamma0), n);
    }
    // Pressure drop of a pipe of radius r, length l passing q.
    double PipeDrop(double r, double l, double q) const {
        return etaGamma * 2.0 * l / r *
               std::pow(q * (3.0 * n + 1.0) / (Pi * n * r * r * r * gamma0), n);
    }
    // Wall shear rates of a power-law fluid: kinematic, whatever the shift.
    double PipeShearRate(double r, double q, double /*shift*/ = 1.0) const {
        return (3.0 * n + 1.0) / n * q / (Pi * r * r * r);
    }
    double SlitShearRate(double h, double q, double /*shift*/ = 1.0) const {
        return (2.0 * n + 1.0) / n * 2.0 * (q / dx) / (h * h);
    }
};

// The same for a generalized Newtonian melt, through its SI element laws.
struct MeltLaws {
    const Melt& melt;
    double dx;

    static constexpr double PaPerGfCm2 = 98.0665;
    static constexpr double MetresPerCm = 0.01;

    double SlitStress(double h, double q) const {
        return SlitWallStress(melt, h * MetresPerCm, q / dx * MetresPerCm * MetresPerCm);
    }
    double PipeStress(double r, double q) const {
        return TubeWallStress(melt, r * MetresPerCm, q * 1e-6);
    }
    double SlitDrop(double h, double l, double q) const {
        return 2.0 * SlitStress(h, q) * l / h / PaPerGfCm2;
    }
    double SlitLength(double h, double drop, double q) const {
        return drop * PaPerGfCm2 * h / (2.0 * SlitStress(h, q));
    }
    double PipeDrop(double r, double l, double q) const {
        return 2.0 * PipeStress(r, q) * l / r / PaPerGfCm2;
    }
    // At shift a the melt carries the stress of a q at rate(a q) / a.
    double PipeShearRate(double r, double q, double a = 1.0) const {
        return ShearRateAt(melt, PipeStress(r, a * q)) / a;
    }
    double SlitShearRate(double h, double q, double a = 1.0) const {
        return ShearRateAt(melt, SlitStress(h, a * q)) / a;
    }
    // The radius (cm) of the tube passing `flow` at the wall stress slit(1)
    // of height h has at the segment flow q: Q = pi R^3 M(tau) / tau^3.
    double EqualStressRadius(double h, double q, double flow) const {
        const double stress = SlitStress(h, q);
        const double moment = MomentsAtWall(melt, stress).Tube;
        return std::cbrt(flow * 1e-6 * stress * stress * stress / (std::numbers::pi * moment)) /
               MetresPerCm;
    }
};

void CheckInputs(const ProblemData& pd, const DesignOptions& options, bool powerLaw) {
    RequirePositive(pd.DieLength, "the die length");
    RequirePositive(pd.Slit1Height, "the slit(1) height");
    RequirePositive(pd.Slit2Height, "the slit(2) height");
    RequirePositive(pd.InitialLipHeight, "the initial lip height");
    RequirePositive(pd.Slit2LengthInlet, "the slit(2) length at the die inlet");
    RequirePositive(pd.Slit2LengthEnd, "the slit(2) length at the die end");
    RequirePositive(pd.LipLength, "the lip length");
    RequirePositive(pd.TotalFlowRate, "the total flow rate");
    if (powerLaw) {
        RequirePositive(pd.Viscosity, "the viscosity");
        RequirePositive(pd.ShearRate, "the standard shear rate");
        RequirePositive(pd.FlowIndex, "the flow index");
    }
    if (options.Manifold == ManifoldRule::Taper) {
        RequirePositive(pd.ManifoldRadiusInlet, "the manifold radius at the die inlet");
        RequirePositive(pd.ManifoldRadiusEnd, "the manifold radius at the die end");
    }
    if (options.Slit1End) RequirePositive(*options.Slit1End, "the slit(1) length at the die end");
    if (options.InletPressure) RequirePositive(*options.InletPressure, "the inlet pressure");
    if (options.RadiusMin) RequirePositive(*options.RadiusMin, "the smallest manifold radius");
    if (options.RadiusInlet)
        RequirePositive(*options.RadiusInlet, "the manifold radius at the inlet");
    if (!options.InletPressure && !options.Slit1End)
        RequirePositive(pd.Slit1LengthEnd, "the slit(1) length at the die end");
}

std::vector<double> ManifoldRadii(const ProblemData& pd, const DesignOptions& options,
                                  const std::vector<double>& flow, const MeltLaws* melt) {
    const std::size_t count = pd.DivisionCount;
    std::vector<double> radius(count);
    if (options.Manifold == ManifoldRule::Taper) {
        for (std::size_t i = 0; i < count; ++i) radius[i] = pd.ManifoldRadius[i + 1];
        return radius;
    }
    // Equal wall shear rates, (3n+1)/n · Qm/(πR³) = (2n+1)/n · 2(Q/L)/H1²,
    // give R³ = a · H1² · Qm · L/Q with a = (3n+1) / (2π(2n+1)).
    const double n = pd.FlowIndex;
    const double a = (3.0 * n + 1.0) / (2.0 * Pi * (2.0 * n + 1.0));
    const double floor =
        options.RadiusMin.value_or(DefaultRadiusMinInSlit1Heights * pd.Slit1Height);
    for (std::size_t i = 0; i < count; ++i) {
        const double share = flow[i] / pd.TotalFlowRate;
        const double q = pd.TotalFlowRate / static_cast<double>(count);
        const double r =
            options.RadiusInlet ? *options.RadiusInlet * std::cbrt(share)
            : melt != nullptr
                ? melt->EqualStressRadius(pd.Slit1Height, q, flow[i])
                : std::cbrt(a * pd.Slit1Height * pd.Slit1Height * share * pd.DieLength);
        radius[i] = std::max(r, floor);
    }
    return radius;
}

// Change of slit(1) length across each segment, node to node: central
// differences of the middle values inside, one-sided at the two ends.
std::vector<double> Slit1Rise(const std::vector<double>& length) {
    const std::size_t count = length.size();
    std::vector<double> rise(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0)
            rise[i] = length[0] - length[1];
        else if (i + 1 == count)
            rise[i] = length[i - 1] - length[i];
        else
            rise[i] = (length[i - 1] - length[i + 1]) / 2.0;
    }
    return rise;
}

// The shifts of DesignOptions, 1 where none are given.
struct Shifts {
    const ElementShifts& Given;
    double Piece(std::size_t i) const { return Given.Piece.empty() ? 1.0 : Given.Piece[i]; }
    double Slit(std::size_t i, std::size_t j) const {
        return Given.Slit.empty() ? 1.0 : Given.Slit[i][j];
    }
};

struct PressureProfile {
    double inlet = 0.0;
    std::vector<double> node, middle, slit1Length;
};

// Manifold pressures and slit(1) lengths for given piece lengths.
template <class Law>
PressureProfile Slit1ForPieces(const ProblemData& pd, const DesignOptions& options, const Law& law,
                               const std::vector<double>& radius, const std::vector<double>& flow,
                               const std::vector<double>& piece) {
    const std::size_t count = pd.DivisionCount;
    const double q = pd.TotalFlowRate / static_cast<double>(count);
    const Shifts a{options.Shifts};
    std::vector<double> drop(count), outlet(count);
    for (std::size_t i = 0; i < count; ++i) {
        drop[i] = law.PipeDrop(radius[i], piece[i], a.Piece(i) * flow[i]);
        outlet[i] = law.SlitDrop(pd.Slit2Height, pd.Slit2Length[i + 1], a.Slit(i, 1) * q) +
                    law.SlitDrop(pd.InitialLipHeight, pd.LipLength, a.Slit(i, 2) * q);
    }
    PressureProfile p;
    p.node.resize(count + 1);
    p.middle.resize(count);
    p.slit1Length.resize(count);
    if (options.InletPressure) {
        p.node[0] = *options.InletPressure;
        for (std::size_t i = 0; i < count; ++i) {
            p.middle[i] = p.node[i] - 0.5 * drop[i];
            p.node[i + 1] = p.node[i] - drop[i];
        }
    } else {
        // From the die end back, adding drops, so that no difference of
        // large pressures loses the small ones.
        const double anchor = options.Slit1End.value_or(pd.Slit1LengthEnd);
        p.middle[count - 1] =
            outlet[count - 1] + law.SlitDrop(pd.Slit1Height, anchor, a.Slit(count - 1, 0) * q);
        p.node[count] = p.middle[count - 1] - 0.5 * drop[count - 1];
        p.node[count - 1] = p.middle[count - 1] + 0.5 * drop[count - 1];
        for (std::size_t i = count - 1; i-- > 0;) {
            p.middle[i] = p.node[i + 1] + 0.5 * drop[i];
            p.node[i] = p.node[i + 1] + drop[i];
        }
    }
    p.inlet = p.node[0];
    for (std::size_t i = 0; i < count; ++i) {
        const double slit1Drop = p.middle[i] - outlet[i];
        if (!(slit1Drop > 0.0)) {
            throw DesignRefused("no positive slit(1) length exists at segment " +
                                std::to_string(i + 1) + ": the manifold has " + Mpa(p.middle[i]) +
                                " there, and slit(2) and the lip alone "
                                "take " +
                                Mpa(outlet[i]) +
                                " (the manifold is too narrow for the flow, or the "
                                "inlet pressure too low)");
        }
        p.slit1Length[i] = law.SlitLength(pd.Slit1Height, slit1Drop, a.Slit(i, 0) * q);
    }
    if (!(p.node[count] > 0.0)) {
        throw DesignRefused("the manifold pressure falls to " + Mpa(p.node[count]) +
                            " at the die end: the manifold is too narrow for the flow");
    }
    return p;
}

double TrapezoidTime(double r, double piece, double flow) { return Pi * r * r * piece / flow; }

}  // namespace

std::vector<double> InclinedPieceLengths(const std::vector<double>& slit1Length, double width) {
    std::vector<double> piece = Slit1Rise(slit1Length);
    for (double& p : piece) p = std::hypot(width, p);
    return piece;
}

SegmentProfiles DieDesign::Profiles() const {
    SegmentProfiles profiles;
    for (const auto& s : Segments) {
        profiles.Slit1Length.push_back(s.Slit1Length);
        profiles.ManifoldRadius.push_back(s.ManifoldRadius);
        profiles.ManifoldPieceLength.push_back(s.PieceLength);
    }
    return profiles;
}

namespace {

DieDesign DiscretisedDesign(const ProblemData& inputs, const DesignOptions& options,
                            bool powerLaw) {
    if (inputs.DivisionCount < MinDivisionCount || inputs.DivisionCount > MaxDivisionCount)
        throw DesignRefused("the number of division must be 10 to 100");
    CheckInputs(inputs, options, powerLaw);
    const ElementShifts& shifts = options.Shifts;
    if ((!shifts.Piece.empty() && shifts.Piece.size() != inputs.DivisionCount) ||
        (!shifts.Slit.empty() && shifts.Slit.size() != inputs.DivisionCount))
        throw std::invalid_argument("the element shifts do not hold one value per segment");
    for (const double a : shifts.Piece) RequirePositive(a, "every manifold piece's shift");
    for (const auto& slit : shifts.Slit)
        for (const double a : slit) RequirePositive(a, "every slit's shift");
    DieDesign design;
    design.Options = options;
    design.Inputs = inputs;
    DeriveConstants(design.Inputs);
    DiscretiseDie(design.Inputs);
    return design;
}

template <class Law>
void LayOut(DieDesign& design, const Law& law, const MeltLaws* melt) {
    const DesignOptions& options = design.Options;
    const ProblemData& pd = design.Inputs;
    const std::size_t count = pd.DivisionCount;
    const double dx = pd.SegmentWidth;
    std::vector<double> flow(count);
    for (std::size_t i = 0; i < count; ++i)
        flow[i] = pd.TotalFlowRate - pd.TotalFlowRate / pd.DieLength * pd.Position[i + 1];
    const std::vector<double> radius = ManifoldRadii(pd, options, flow, melt);

    std::vector<double> piece(count, dx);
    PressureProfile p = Slit1ForPieces(pd, options, law, radius, flow, piece);
    if (options.Path == ManifoldPath::Inclined) {
        bool found = false;
        std::string cause;
        for (design.PathIterations = 1; design.PathIterations <= MaxPathIterations;
             ++design.PathIterations) {
            const std::vector<double> next = InclinedPieceLengths(p.slit1Length, dx);
            double change = 0.0;
            for (std::size_t i = 0; i < count; ++i)
                change = std::max(change, std::fabs(next[i] - piece[i]) / next[i]);
            // A path that outgrows the die many times over does not come back.
            const double longest = *std::max_element(next.begin(), next.end());
            if (!std::isfinite(change) || longest > 100.0 * pd.DieLength) break;
            if (change <= PathTolerance) {
                found = true;
                break;
            }
            piece = next;
            try {
                p = Slit1ForPieces(pd, options, law, radius, flow, piece);
            } catch (const DesignRefused& e) {
                cause = std::string(": ") + e.what();
                break;
            }
        }
        if (!found) {
            throw DesignRefused(
                "the inclined manifold finds no length: near the die end the manifold pressure "
                "falls faster along its path than the preland can follow (the manifold radius is "
                "too small against the slit(1) height; raise --radius-min)" +
                cause);
        }
    }

    const double q = pd.TotalFlowRate / static_cast<double>(count);
    const Shifts shifts{options.Shifts};
    design.InletPressure = p.inlet;
    design.NodePressure = p.node;
    double manifoldTime = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        DesignedSegment s;
        s.Position = pd.Position[i + 1];
        s.ManifoldRadius = radius[i];
        s.Slit1Length = p.slit1Length[i];
        s.PieceLength = piece[i];
        s.ManifoldFlow = flow[i];
        s.ManifoldPressure = p.middle[i];
        s.ManifoldShearRate = law.PipeShearRate(radius[i], flow[i], shifts.Piece(i));
        s.Slit1ShearRate = law.SlitShearRate(pd.Slit1Height, q, shifts.Slit(i, 0));
        // Half of each neighbouring piece's time, as the calculation counts it.
        manifoldTime += 0.5 * TrapezoidTime(radius[i], piece[i], flow[i]);
        if (i > 0) manifoldTime += 0.5 * TrapezoidTime(radius[i - 1], piece[i - 1], flow[i - 1]);
        const double slitTime =
            (s.Slit1Length * pd.Slit1Height + pd.Slit2Length[i + 1] * pd.Slit2Height +
             pd.LipLength * pd.InitialLipHeight) *
            dx / q;
        s.RetentionTime = manifoldTime + slitTime;
        for (const double v : {s.ManifoldRadius, s.Slit1Length, s.PieceLength, s.ManifoldPressure,
                               s.ManifoldShearRate, s.RetentionTime}) {
            if (!std::isfinite(v))
                throw DesignRefused("the design of segment " + std::to_string(i + 1) +
                                    " goes beyond the range of a double");
        }
        design.Segments.push_back(s);
    }
}

}  // namespace

DieDesign DesignDie(const ProblemData& inputs, const DesignOptions& options) {
    DieDesign design = DiscretisedDesign(inputs, options, true);
    const ProblemData& pd = design.Inputs;
    const Laws law{pd.FlowIndex, pd.Viscosity * pd.ShearRate, pd.ShearRate, pd.SegmentWidth};
    LayOut(design, law, nullptr);
    return design;
}

DieDesign DesignDie(const ProblemData& inputs, const DesignOptions& options, const Melt& melt) {
    if (const std::string problem = MeltProblem(melt); !problem.empty())
        throw DesignRefused("the melt cannot be designed for: " + problem);
    DieDesign design = DiscretisedDesign(inputs, options, false);
    design.MeltLaw = melt;
    const MeltLaws law{melt, design.Inputs.SegmentWidth};
    LayOut(design, law, &law);
    return design;
}

namespace {

DesignCheck CheckMeltProfiles(const DieDesign& design, const Melt& melt,
                              const SegmentProfiles& profiles) {
    DesignCheck check;
    ProblemData& pd = check.Network;
    pd = design.Inputs;
    ApplySegmentProfiles(profiles, pd);
    const MeltNetwork network = SolveMeltNetwork(pd, melt, ConvergedTolerance, MeltNewtonSteps);
    check.Settled = network.Settled;
    check.Sweeps = network.Iterations;
    check.InletPressure = network.NodePressure.front() / MeltLaws::PaPerGfCm2;
    if (!check.Settled) return check;
    const double mean = pd.TotalFlowRate * 1e-6 / static_cast<double>(pd.DivisionCount);
    for (std::size_t i = 0; i < pd.DivisionCount; ++i) {
        const double deviation = std::fabs(network.SegmentFlow[i] / mean - 1.0);
        if (deviation > check.LargestDeviation || check.Segment == 0) {
            check.LargestDeviation = deviation;
            check.Segment = static_cast<int>(i + 1);
        }
        check.LargestSpread = std::max(check.LargestSpread, std::fabs(network.Deviation[i]));
    }
    check.LipAdjustmentNeeded = check.LargestSpread > 0.01;
    return check;
}

DesignCheck CheckProfiles(const DieDesign& design, const SegmentProfiles& profiles) {
    if (design.MeltLaw) return CheckMeltProfiles(design, *design.MeltLaw, profiles);
    DesignCheck check;
    ProblemData& pd = check.Network;
    pd = design.Inputs;
    const NetworkSolution solution =
        SolveForwardNetwork(pd, profiles, ConvergedTolerance, ConvergedMaxSweeps);
    check.Settled = solution.Settled;
    check.Sweeps = solution.Sweeps;
    check.InletPressure = pd.InletPressure;
    if (!check.Settled) return check;
    const double mean = pd.TotalFlowRate / static_cast<double>(pd.DivisionCount);
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        const double deviation = std::fabs(pd.SegmentFlow[i] / mean - 1.0);
        if (deviation > check.LargestDeviation || check.Segment == 0) {
            check.LargestDeviation = deviation;
            check.Segment = static_cast<int>(i);
        }
        check.LargestSpread = std::max(check.LargestSpread, std::fabs(pd.FlowDeviation[i]));
    }
    check.LipAdjustmentNeeded = !AllSegmentsUniform(pd);
    return check;
}

}  // namespace

DesignCheck CheckDesign(const DieDesign& design) {
    return CheckProfiles(design, design.Profiles());
}

DesignCheck CheckAsBuiltInclined(const DieDesign& design) {
    SegmentProfiles profiles = design.Profiles();
    profiles.ManifoldPieceLength =
        InclinedPieceLengths(profiles.Slit1Length, design.Inputs.SegmentWidth);
    return CheckProfiles(design, profiles);
}

std::vector<double> RobustnessFlowIndices() {
    std::vector<double> indices;
    for (int k = 2; k <= 10; ++k) indices.push_back(k / 10.0);
    return indices;
}

std::vector<RobustnessRow> DesignRobustness(const DieDesign& design,
                                            const std::vector<double>& flowIndices) {
    std::vector<RobustnessRow> rows;
    if (design.MeltLaw) return rows;
    const SegmentProfiles profiles = design.Profiles();
    for (const double n : flowIndices) {
        RobustnessRow row;
        row.FlowIndex = n;
        ProblemData pd = design.Inputs;
        pd.FlowIndex = n;
        try {
            const NetworkSolution solution =
                SolveForwardNetwork(pd, profiles, ConvergedTolerance, ConvergedMaxSweeps);
            row.Settled = solution.Settled;
        } catch (const ArithmeticFault&) {
            row.Settled = false;
        }
        if (row.Settled) {
            for (std::size_t i = 1; i <= pd.DivisionCount; ++i)
                row.LargestDeviation =
                    std::max(row.LargestDeviation, std::fabs(pd.FlowDeviation[i]));
        }
        rows.push_back(row);
    }
    return rows;
}

StraightTapers NearestStraightTapers(const DieDesign& design) {
    const auto fit = [&](auto value, double& inlet, double& end) {
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        const double count = static_cast<double>(design.Segments.size());
        for (const auto& s : design.Segments) {
            sx += s.Position;
            sy += value(s);
            sxx += s.Position * s.Position;
            sxy += s.Position * value(s);
        }
        const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        inlet = (sy - slope * sx) / count;
        end = inlet + slope * design.Inputs.DieLength;
    };
    StraightTapers tapers;
    fit([](const DesignedSegment& s) { return s.Slit1Length; }, tapers.Slit1Inlet, tapers.Slit1End);
    fit([](const DesignedSegment& s) { return s.ManifoldRadius; }, tapers.RadiusInlet,
        tapers.RadiusEnd);
    return tapers;
}

}  // namespace corvalith
