/*
 * Couples the isothermal network solver to the melt's temperature: a temperature law becomes shift
 * factors on flow, SolveMeltNetwork gives pressures and flows at those shifts, and MarchElement
 * turns drops and flows into temperatures and new factors. SolveThermalNetwork repeats this until
 * the element mean temperatures stop moving, marching the manifold before the slits because its
 * nodes supply their entry temperatures. AdjustThermalNetwork wraps a further loop around it that
 * resizes the lip of each segment and solves again. Iterations that do not settle come back as a
 * Problem text, while unusable laws, flows or numbers throw ThermalError. ProblemData and lip
 * openings are in centimetres; the marching works in metres.
 */
#include "thermal/DieTemperature.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numbers>
#include <variant>

#include "fluid/ElementLaws.h"

namespace corvalith {

namespace {

constexpr double MetresPerCm = 0.01;
constexpr double CubicMetresPerCm3 = 1e-6;
// Each element is marched in sixteenths of its length, with the viscosity factor evaluated twice
// per step.
constexpr int MarchSteps = 16;
// Steps of a segment's own fixed point in the lip adjustment.
constexpr int PathPasses = 100;

double FlowIndexOf(const Melt& melt) {
    return std::visit([](const auto& m) { return m.FlowIndex; }, melt);
}

// d ln tau / d ln rate at the wall rate: the power-law index the element's
// velocity profile has there.
double LocalIndex(const Melt& melt, double wallRate) {
    // Written as a negation so that a NaN rate also takes the fallback. At zero rate the quotient
    // below would be 0/0, so the melt's nominal FlowIndex stands in.
    if (!(wallRate > 0.0)) return FlowIndexOf(melt);
    const StressPoint point = StressAt(melt, wallRate);
    const double index = point.Slope * wallRate / point.Stress;
    return std::isfinite(index) && index > 0.0 ? index : FlowIndexOf(melt);
}

// The a^m by which the stress at a fixed rate differs from that at the inlet temperature: 1 at the
// inlet temperature, below 1 where the melt is hotter. m is StressExponent, the flow index for a
// power law and 1 for other melts.
double Factor(const ThermalMelt& melt, double temperature, double inlet) {
    return std::exp(melt.StressExponent * melt.Law.LogShift(temperature, inlet));
}

// (1 - e^-x) / x, 1 at 0.
double Relaxed(double x) { return x > 0.0 ? -std::expm1(-x) / x : 1.0; }

// Needed because the convergence tests use std::fmax, which drops a NaN operand: a NaN temperature
// would count as no change and the iteration would report itself settled.
void CheckFinite(double value, const char* what) {
    if (!std::isfinite(value))
        throw ThermalError(std::string("the temperature calculation left the range of numbers (") +
                           what + ")");
}

}  // namespace

// Returns ln a relative to the inlet temperature, so it is 0 there whatever the law. An
// exponential Coefficient of 0.03 with the melt at 190 and the inlet at 200 gives +0.3, so a is
// about 1.35.
double TemperatureLaw::LogShift(double temperature, double inletTemperature) const {
    switch (Law) {
        case Kind::Exponential: return -Coefficient * (temperature - inletTemperature);
        case Kind::Arrhenius:
            return ActivationEnergy / GasConstant *
                   (1.0 / (temperature + ZeroCelsius) - 1.0 / (inletTemperature + ZeroCelsius));
        case Kind::Wlf: {
            // D2 is on the absolute scale, so the Celsius temperature is converted before the
            // subtraction.
            const double above = temperature + ZeroCelsius - D2;
            const double inletAbove = inletTemperature + ZeroCelsius - D2;
            // The WLF fraction has a pole at A2 + above = 0 and changes sign beyond it, which
            // would make very cold melt look thin. With A2 = 51.6 and D2 = 373.15, a melt at 40 °C
            // has above = -60 and is refused.
            if (!(A2 + above > 0.0))
            {
                char text[32];
                std::snprintf(text, sizeof text, "%.6g", temperature);
                throw ThermalError(std::string("a melt temperature of ") + text +
                                   " °C lies below the WLF law's range");
            }
            // Subtracting the inlet's own term moves the reference of the law from D2 to the inlet
            // temperature.
            return -A1 * above / (A2 + above) + A1 * inletAbove / (A2 + inletAbove);
        }
    }
    return 0.0;
}

// Takes b as the temperature coefficient of viscosity at a fixed rate and stores the law so that
// Factor gives exp(-b dT) for either kind of melt.
ThermalMelt WithExponentialLaw(const Melt& atInlet, double b) {
    ThermalMelt melt{atInlet, {}, 1.0};
    melt.Law.Law = TemperatureLaw::Kind::Exponential;
    if (const auto* power = std::get_if<PowerLawFluid>(&atInlet)) {
        // eta at a fixed rate is a^n eta: b acts on a^n.
        melt.StressExponent = power->FlowIndex;
        // Dividing here cancels the exponent applied in Factor. With b = 0.02, index 0.4 and a
        // melt 10 degrees above the inlet, Coefficient is 0.05, ln a is -0.5 and the factor is
        // exp(0.4 * -0.5) = exp(-0.2), which is exp(-b * 10).
        melt.Law.Coefficient = b / power->FlowIndex;
    } else {
        melt.Law.Coefficient = b;
    }
    return melt;
}

// Chooses the temperature law. A Cross-WLF model brings its own and takes precedence over
// material.Shift; for other models, or none, Shift decides, and a material without a shift law is
// refused.
ThermalMelt ThermalMeltOf(const Material& material, const Melt& atInlet) {
    ThermalMelt melt{atInlet, {}, 1.0};
    if (const auto* power = std::get_if<PowerLawFluid>(&atInlet))
        melt.StressExponent = power->FlowIndex;
    if (material.Model) {
        if (const auto* wlf = std::get_if<CrossWlfMelt>(&*material.Model)) {
            melt.Law.Law = TemperatureLaw::Kind::Wlf;
            melt.Law.A1 = wlf->A1;
            melt.Law.A2 = wlf->A2;
            melt.Law.D2 = wlf->D2;
            return melt;
        }
    }
    switch (material.Shift.Law) {
        case ShiftLaw::None:
            throw ThermalError("material \"" + material.Name +
                               "\" has no temperature law, which the die temperatures need");
        case ShiftLaw::Exponential:
            if (std::holds_alternative<PowerLawFluid>(atInlet))
                return WithExponentialLaw(atInlet, material.Shift.Coefficient);
            melt.Law.Law = TemperatureLaw::Kind::Exponential;
            melt.Law.Coefficient = material.Shift.Coefficient;
            return melt;
        case ShiftLaw::Arrhenius:
            melt.Law.Law = TemperatureLaw::Kind::Arrhenius;
            melt.Law.ActivationEnergy = material.Shift.ActivationEnergy;
            return melt;
    }
    return melt;
}

// A zone runs from Edges[z] up to but not including Edges[z + 1], so Edges needs one entry more
// than SetPoint. With edges 0, 100, 200 and set points 180, 200, position 100 already reads 200.
// Positions before the first edge take the first zone, those past the last edge the last zone.
double WallZones::At(double positionMm) const {
    if (SetPoint.empty()) return 0.0;
    for (std::size_t z = 0; z < SetPoint.size(); ++z)
        if (positionMm < Edges[z + 1]) return SetPoint[z];
    return SetPoint.back();
}

DieWalls UniformWalls(double temperature) {
    DieWalls walls;
    // A zone of no width suffices: a position below 0 finds it in the loop, and others fall
    // through to the last set point, which is the same one.
    walls.Manifold.Edges = {0.0, 0.0};
    walls.Manifold.SetPoint = {temperature};
    walls.Lip = walls.Manifold;
    return walls;
}

// Nusselt number on the hydraulic diameter 2H. Without dissipation it is the constant-flux value
// for laminar Newtonian flow between plates. With dissipation it belongs to the profile in which
// the heat generated leaves through the walls, and depends on the flow index: index 1 gives 17.5.
double SlitNusselt(double flowIndex, bool dissipation) {
    if (!dissipation) return 8.235;
    const double s = 1.0 / flowIndex;
    // Velocity 1 - y^(1+s) times temperature 1 - y^(3+s), integrated from mid-plane to wall and
    // divided by the mean velocity: the flow-weighted bulk temperature as a fraction of the
    // centre's excess over the wall. For s = 1 it is 0.914.
    const double bulk = (1.0 - 1.0 / (2.0 + s) - 1.0 / (4.0 + s) + 1.0 / (5.0 + 2.0 * s)) /
                        ((1.0 + s) / (2.0 + s));
    return 4.0 * (3.0 + s) / bulk;
}

// The tube's counterpart, on the diameter 2R; index 1 with dissipation gives 9.6.
double TubeNusselt(double flowIndex, bool dissipation) {
    if (!dissipation) return 4.364;
    const double s = 1.0 / flowIndex;
    // The same two profiles as in the slit, but weighted with r for the circular section, which
    // raises each exponent in the integrals by one. For s = 1 the result is 0.833.
    const double bulk = (0.5 - 1.0 / (3.0 + s) - 1.0 / (5.0 + s) + 1.0 / (6.0 + 2.0 * s)) /
                        ((1.0 + s) / (2.0 * (3.0 + s)));
    return 2.0 * (3.0 + s) / bulk;
}

// Marches one element from its inlet temperature with an exponential midpoint rule, and returns
// its exit temperature with the length averages of temperature and factor. dieInlet is the
// reference of the temperature law, not this element's inlet. steps must be at least 1.
ElementMarch MarchElement(const ElementHeat& e, const ThermalMelt& melt, double dieInlet,
                          double rhoC, int steps) {
    // In z / L: dT/dz = D f(T) / f_mean - lambda (T - Tw), D the adiabatic
    // rise, lambda the number of transfer units; each step relaxes
    // exponentially towards its equilibrium at the dissipation of its middle.
    if (!(e.Flow > 0.0)) throw ThermalError("an element of the die carries no flow");
    // Pressure drop over volumetric heat capacity is a temperature: 10 MPa over 2e6 J/(m³ K) heats
    // the melt by 5 K if no heat leaves.
    const double rise = e.Drop / rhoC;
    const double lambda = e.WallConductance / (rhoC * e.Flow);
    const double h = 1.0 / static_cast<double>(steps);
    // The relaxation of a half and a whole step is the same for every step.
    const double relaxedHalf = Relaxed(lambda * (0.5 * h));
    const double relaxedWhole = Relaxed(lambda * h);
    // Exact for a constant rate, so a large lambda cannot make the step overshoot the equilibrium
    // as a plain Euler step would. With lambda 0 it reduces to t + rate * length.
    const auto advance = [&](double t, double rate, double length, double relaxed) {
        return t + (rate - lambda * (t - e.WallTemperature)) * relaxed * length;
    };
    // Divides out the mean factor that belongs to Drop, so that multiplying by the local factor
    // spreads the same total heat unevenly, more where the melt is colder. A rise of 5 with mean
    // factor 0.8 and local factor 0.9 heats at 5.625 per element length.
    const double scale = rise / e.MeanFactor;
    ElementMarch out;
    double t = e.InletTemperature;
    double factorSum = 0.0;
    double temperatureSum = 0.0;
    for (int k = 0; k < steps; ++k) {
        // The half step only estimates the temperature at the middle. The whole step below starts
        // again from t, now with the dissipation found there.
        const double half = advance(t, scale * Factor(melt, t, dieInlet), 0.5 * h, relaxedHalf);
        const double middle = Factor(melt, half, dieInlet);
        t = advance(t, scale * middle, h, relaxedWhole);
        factorSum += middle;
        temperatureSum += half;
    }
    out.ExitTemperature = t;
    out.MeanTemperature = temperatureSum * h;
    out.MeanFactor = factorSum * h;
    CheckFinite(out.ExitTemperature, "an element's exit temperature");
    CheckFinite(out.MeanFactor, "an element's viscosity factor");
    return out;
}

namespace {

// Lengths in metres, positions in millimetres, with segments counted from 0. Gap and Length hold
// slit 1, slit 2 and the lip in that order, the order used for slit arrays throughout.
struct DieGeometry {
    std::size_t N = 0;
    double Width = 0.0;  // m
    std::vector<double> Radius, PieceLength, PositionMm;
    std::vector<std::array<double, 3>> Gap, Length;
};

DieGeometry GeometryOf(const ProblemData& pd, const std::vector<double>& lips) {
    DieGeometry g;
    g.N = pd.DivisionCount;
    g.Width = pd.SegmentWidth * MetresPerCm;
    for (std::size_t i = 0; i < g.N; ++i) {
        // The per-segment arrays of ProblemData are read from index 1, while lips and the vectors
        // built here start at 0.
        const std::size_t k = i + 1;
        g.Radius.push_back(pd.ManifoldRadius[k] * MetresPerCm);
        g.PieceLength.push_back(pd.ManifoldPieceLength[k] * MetresPerCm);
        // Centimetres to millimetres, the unit WallZones::At compares with its edges.
        g.PositionMm.push_back(pd.Position[k] * 10.0);
        const double lip = lips.empty() ? pd.InitialLipHeight : lips[i];
        g.Gap.push_back({pd.Slit1Height * MetresPerCm, pd.Slit2Height * MetresPerCm,
                         lip * MetresPerCm});
        g.Length.push_back({pd.Slit1Length[k] * MetresPerCm, pd.Slit2Length[k] * MetresPerCm,
                            pd.LipLength * MetresPerCm});
    }
    return g;
}

double WallOf(const ThermalInput& input, std::size_t element, double positionMm) {
    // The value has no effect on an adiabatic march, whose conductance is zero; it is what the
    // results then show as the wall temperature.
    if (input.Walls.Adiabatic) return input.InletTemperature;
    return element == 0 ? input.Walls.Manifold.At(positionMm) : input.Walls.Lip.At(positionMm);
}

// slit(1) lies in the manifold body, slit(2) and the lip in the lip body.
double SlitWall(const ThermalInput& input, std::size_t j, double positionMm) {
    return WallOf(input, j == 0 ? 0 : 1, positionMm);
}

// h P L in W/K, from h = Nu k / D. The caller passes wetted perimeter over hydraulic diameter, so
// the diameter itself is not needed.
double Conductance(const ThermalInput& input, double nusselt, double perimeterOverDiameter,
                   double length) {
    if (input.Walls.Adiabatic) return 0.0;
    return nusselt * input.Heat.Conductivity * perimeterOverDiameter * length;
}

// A segment's three slits marched from `entry` at flow q.
struct PathMarch {
    std::array<ElementMarch, 3> Element;
};
// Marches the slits in flow order, the exit of one being the inlet of the next. drop, wallRate,
// factor and gap must describe the same state of the segment, since factor is what scales drop
// back to the local dissipation.
PathMarch MarchPath(const ThermalMelt& melt, const ThermalInput& input, const DieGeometry& g,
                    std::size_t i, double entry, double q, const std::array<double, 3>& drop,
                    const std::array<double, 3>& wallRate, const std::array<double, 3>& factor,
                    const std::array<double, 3>& gap) {
    const double rhoC = input.Heat.Density * input.Heat.HeatCapacity;
    PathMarch path;
    double t = entry;
    for (std::size_t j = 0; j < 3; ++j) {
        ElementHeat e;
        e.Flow = q;
        e.Drop = input.Dissipation ? drop[j] : 0.0;
        // h P L = (Nu k / 2H) (2 W) L for the two walls of a wide slit.
        e.WallConductance =
            Conductance(input, SlitNusselt(LocalIndex(melt.AtInlet, wallRate[j]), input.Dissipation),
                        g.Width / gap[j], g.Length[i][j]);
        e.WallTemperature = SlitWall(input, j, g.PositionMm[i]);
        e.InletTemperature = t;
        e.MeanFactor = factor[j];
        path.Element[j] = MarchElement(e, melt, input.InletTemperature, rhoC, MarchSteps);
        t = path.Element[j].ExitTemperature;
    }
    return path;
}

// The inverse of raising a shift to StressExponent: the network needs a itself, the march works
// with a^m. With m = 0.5 a factor of 0.9 is a shift of 0.81.
double ShiftOf(const ThermalMelt& melt, double factor) {
    return std::pow(factor, 1.0 / melt.StressExponent);
}

}  // namespace

// Fixed-point iteration between flow and temperature. tolerance and maxIterations go to the
// isothermal network solver; the temperatures are judged by ThermalTolerance and ThermalMaxPasses.
// Empty lipOpenings mean the initial lip height everywhere. Callers must check Settled, since
// failure to settle is returned and not thrown.
ThermalNetwork SolveThermalNetwork(const ProblemData& pd, const ThermalMelt& melt,
                                   const ThermalInput& input, double tolerance,
                                   int maxIterations, const std::vector<double>& lipOpenings,
                                   const ThermalNetwork* start) {
    const DieGeometry g = GeometryOf(pd, lipOpenings);
    const std::size_t n = g.N;
    const double rhoC = input.Heat.Density * input.Heat.HeatCapacity;
    ThermalNetwork state;
    state.LipOpening = lipOpenings.empty() ? std::vector<double>(n, pd.InitialLipHeight)
                                           : lipOpenings;
    // Mean factors a^m per element: 1 (the inlet temperature) to begin with.
    std::vector<double> pieceFactor(n, 1.0);
    std::vector<std::array<double, 3>> slitFactor(n, {1.0, 1.0, 1.0});
    std::vector<double> pieceMean(n, input.InletTemperature);
    std::vector<std::array<double, 3>> slitMean(n, {input.InletTemperature,
                                                    input.InletTemperature,
                                                    input.InletTemperature});
    // Only temperatures and shifts are taken over from start, not its pressures and flows. A start
    // with another number of segments is ignored and the die begins at the inlet temperature.
    if (start != nullptr && start->Segments.size() == n) {
        for (std::size_t i = 0; i < n; ++i) {
            pieceFactor[i] = std::pow(start->Shifts.Piece[i], melt.StressExponent);
            pieceMean[i] = start->PieceMean[i];
            for (std::size_t j = 0; j < 3; ++j) {
                slitFactor[i][j] = std::pow(start->Shifts.Slit[i][j], melt.StressExponent);
                slitMean[i][j] = start->Segments[i].Mean[j];
            }
        }
    }
    state.Shifts.Piece.assign(n, 1.0);
    state.Shifts.Slit.assign(n, {1.0, 1.0, 1.0});
    state.NodeTemperature.assign(n + 1, input.InletTemperature);
    state.PieceMean = pieceMean;
    state.Segments.assign(n, {});
    while (state.Passes < ThermalMaxPasses) {
        ++state.Passes;
        for (std::size_t i = 0; i < n; ++i) {
            // These shifts stay with the network solved from them. The factors found later in the
            // pass enter only at the next one, so the returned Shifts match the returned
            // pressures.
            state.Shifts.Piece[i] = ShiftOf(melt, pieceFactor[i]);
            for (std::size_t j = 0; j < 3; ++j)
                state.Shifts.Slit[i][j] = ShiftOf(melt, slitFactor[i][j]);
        }
        // From the last pass's network: the shifts change little from pass
        // to pass. The first pass starts as the isothermal network does, so
        // that an isothermal die gives its results bit for bit.
        const MeltNetwork* from = state.Passes > 1 ? &state.Network : nullptr;
        // The solver may read state.Network through from, because the assignment replaces it only
        // after the call has returned.
        state.Network = SolveMeltNetwork(pd, melt.AtInlet, tolerance, maxIterations,
                                         lipOpenings, &state.Shifts, from);
        if (!state.Network.Settled) {
            state.Problem = "the network did not settle at temperature pass " +
                            std::to_string(state.Passes);
            return state;
        }
        const std::vector<double>& p = state.Network.NodePressure;
        const std::vector<double>& q = state.Network.SegmentFlow;
        double change = 0.0;
        // Along the manifold: piece i carries q_i / 2 and every outflow downstream.
        std::vector<double> carried(n);
        // Summed from the far end. Segment flows 2, 2, 2 give carried flows 5, 3, 1: the last
        // piece still carries half of its own segment's flow, as MarchElement needs a positive
        // flow.
        double downstream = 0.0;
        for (std::size_t i = n; i-- > 0;) {
            carried[i] = downstream + 0.5 * q[i];
            downstream += q[i];
        }
        state.NodeTemperature[0] = input.InletTemperature;
        for (std::size_t i = 0; i < n; ++i) {
            ElementHeat e;
            e.Flow = carried[i];
            e.Drop = input.Dissipation ? p[i] - p[i + 1] : 0.0;
            // h P L = (Nu k / 2R) (2 pi R) L.
            e.WallConductance = Conductance(
                input,
                TubeNusselt(LocalIndex(melt.AtInlet, state.Network.PieceWallRate[i]),
                            input.Dissipation),
                std::numbers::pi, g.PieceLength[i]);
            e.WallTemperature = WallOf(input, 0, g.PositionMm[i]);
            e.InletTemperature = state.NodeTemperature[i];
            // Must be the factor this pass's shift was made from, because the drop above was
            // computed with it; it is overwritten only after the march.
            e.MeanFactor = pieceFactor[i];
            const ElementMarch m = MarchElement(e, melt, input.InletTemperature, rhoC, MarchSteps);
            state.NodeTemperature[i + 1] = m.ExitTemperature;
            // The largest move of a mean temperature in the die since the last pass, over pieces
            // and slits alike. It has to be taken before the old mean is replaced.
            change = std::fmax(change, std::fabs(m.MeanTemperature - pieceMean[i]));
            pieceMean[i] = m.MeanTemperature;
            pieceFactor[i] = m.MeanFactor;
        }
        // A second loop, since each segment needs the node temperatures at both of its ends.
        for (std::size_t i = 0; i < n; ++i) {
            SegmentTemperatures& s = state.Segments[i];
            // Half of the segment's flow leaves at each of its two nodes.
            s.Entry = 0.5 * (state.NodeTemperature[i] + state.NodeTemperature[i + 1]);
            const PathMarch path =
                MarchPath(melt, input, g, i, s.Entry, q[i], state.Network.SlitDrop[i],
                          state.Network.SlitWallRate[i], slitFactor[i], g.Gap[i]);
            for (std::size_t j = 0; j < 3; ++j) {
                const ElementMarch& m = path.Element[j];
                s.Exit[j] = m.ExitTemperature;
                s.Mean[j] = m.MeanTemperature;
                s.Wall[j] = SlitWall(input, j, g.PositionMm[i]);
                change = std::fmax(change, std::fabs(m.MeanTemperature - slitMean[i][j]));
                slitMean[i][j] = m.MeanTemperature;
                slitFactor[i][j] = m.MeanFactor;
            }
        }
        state.PieceMean = pieceMean;
        if (change <= ThermalTolerance) {
            state.Settled = true;
            return state;
        }
    }
    state.Problem = "the die temperatures did not settle in " +
                    std::to_string(ThermalMaxPasses) + " passes";
    return state;
}

namespace {

// Deviation is a fraction, so 0.01 is one percent.
bool WithinOnePercent(const MeltNetwork& network) {
    for (const double d : network.Deviation)
        if (std::fabs(d) > 0.01) return false;
    return true;
}

}  // namespace

// Resizes the lips until the segment flows agree within one percent. Each pass holds the node
// pressures, finds for each segment the lip that would pass the mean flow, then solves the whole
// die again, because the new lips change those pressures. If first is already balanced it comes
// back unchanged with no pass made.
AdjustedThermalNetwork AdjustThermalNetwork(const ProblemData& pd, const ThermalMelt& melt,
                                            const ThermalInput& input, const ThermalNetwork& first,
                                            double tolerance, int maxIterations, int maxPasses) {
    const PreparedMelt prepared(melt.AtInlet);
    const std::size_t n = pd.DivisionCount;
    AdjustedThermalNetwork result;
    result.Network = first;
    std::vector<double> lips = first.LipOpening;
    // The flow each segment should carry, in cubic metres: a total of 120 cm³ over 12 segments
    // gives 1e-5.
    const double mean = pd.TotalFlowRate * CubicMetresPerCm3 / static_cast<double>(n);
    const double width = pd.SegmentWidth * MetresPerCm;
    const double slitHeight[2] = {pd.Slit1Height * MetresPerCm, pd.Slit2Height * MetresPerCm};
    while (!WithinOnePercent(result.Network.Network)) {
        if (result.Passes == maxPasses) {
            result.Problem = "the lip adjustment did not bring every segment within 1 % in " +
                             std::to_string(maxPasses) + " passes";
            return result;
        }
        ++result.Passes;
        const ThermalNetwork& now = result.Network;
        const std::vector<double>& p = now.Network.NodePressure;
        const DieGeometry g = GeometryOf(pd, lips);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = i + 1;
            // The segment's own fixed point at the mean flow: its slits'
            // drops at their temperatures, the lip the rest, temperatures
            // marched down the path, until they settle.
            std::array<double, 3> factor;
            // Starting from the last solution's temperatures and factors keeps this inner
            // iteration short once the lips change little.
            std::array<double, 3> meanTemperature = now.Segments[i].Mean;
            for (std::size_t j = 0; j < 3; ++j)
                factor[j] = std::pow(now.Shifts.Slit[i][j], melt.StressExponent);
            double lip = lips[i];
            bool settled = false;
            for (int pass = 0; pass < PathPasses && !settled; ++pass) {
                std::array<double, 3> shift;
                // The prepared melt is the one at the inlet temperature, so temperature enters
                // below only as mean * shift: the warmer melt has the wall stress of the inlet
                // melt at the shifted flow.
                for (std::size_t j = 0; j < 3; ++j) shift[j] = ShiftOf(melt, factor[j]);
                double slitStress[2];
                std::array<double, 3> rate{};
                for (std::size_t j = 0; j < 2; ++j) {
                    const double h = slitHeight[j];
                    // The last argument, 6 q / (w h²), is the wall rate a Newtonian melt would
                    // have at this flow.
                    const WallSolution wall = prepared.SlitWallNearRate(
                        h, mean * shift[j] / width, 6.0 * (mean * shift[j]) / (width * h * h));
                    slitStress[j] = wall.Stress;
                    rate[j] = wall.Moments.WallRate;
                }
                // Force balance on a slit: drop = 2 * wall stress * length / height.
                const double slits =
                    2.0 * slitStress[0] * pd.Slit1Length[k] * MetresPerCm / slitHeight[0] +
                    2.0 * slitStress[1] * pd.Slit2Length[k] * MetresPerCm / slitHeight[1];
                // The mean of the two node pressures is what the segment's path has to spend. With
                // 12 MPa at the nodes and 9 MPa used in the slits, the lip must take 3 MPa.
                const double lipDrop = 0.5 * (p[i] + p[i + 1]) - slits;
                // A wider lip lowers only its own drop, so nothing can be gained once the slits
                // use up the pressure. The negated test also stops on NaN.
                if (!(lipDrop > 0.0)) {
                    result.Problem =
                        "segment " + std::to_string(k) +
                        ": the two slits alone already pass less than the mean flow, so "
                        "no lip opening can balance the die.";
                    return result;
                }
                // Solved in metres and brought back to centimetres, the unit of lips. lips[i]
                // still holds the opening from before this adjustment pass.
                lip = LipOpeningFor(prepared, pd.LipLength * MetresPerCm, lipDrop,
                                    mean * shift[2] / width, lips[i] * MetresPerCm) /
                      MetresPerCm;
                const double lipGap = lip * MetresPerCm;
                // The slit force balance turned round: stress = gap * drop / (2 * length).
                const double lipStress = lipGap * lipDrop / (2.0 * pd.LipLength * MetresPerCm);
                rate[2] = prepared.RateAt(lipStress,
                                          6.0 * mean * shift[2] / (width * lipGap * lipGap));
                const std::array<double, 3> drop = {
                    2.0 * slitStress[0] * pd.Slit1Length[k] * MetresPerCm / slitHeight[0],
                    2.0 * slitStress[1] * pd.Slit2Length[k] * MetresPerCm / slitHeight[1],
                    lipDrop};
                // Uses the mean flow, not the segment's present flow, but keeps the entry
                // temperature of the last network solution; the next full solve corrects it.
                const PathMarch path =
                    MarchPath(melt, input, g, i, now.Segments[i].Entry, mean, drop, rate, factor,
                              {slitHeight[0], slitHeight[1], lipGap});
                double change = 0.0;
                for (std::size_t j = 0; j < 3; ++j) {
                    change = std::fmax(change,
                                       std::fabs(path.Element[j].MeanTemperature - meanTemperature[j]));
                    meanTemperature[j] = path.Element[j].MeanTemperature;
                    factor[j] = path.Element[j].MeanFactor;
                }
                settled = change <= ThermalTolerance;
            }
            if (!settled) {
                result.Problem = "segment " + std::to_string(k) +
                                 ": the temperatures along its path did not settle in the lip "
                                 "adjustment";
                return result;
            }
            // Stored only once the segment has settled. A failure leaves result.Network as the
            // last full solution, with its own lip openings.
            lips[i] = lip;
        }
        // now refers to result.Network, which is both the start and the target: it is read during
        // the call and replaced afterwards, so now must not be taken for the old state below this
        // line.
        result.Network =
            SolveThermalNetwork(pd, melt, input, tolerance, maxIterations, lips, &now);
        if (!result.Network.Settled) {
            result.Problem = result.Network.Problem + " (adjustment pass " +
                             std::to_string(result.Passes) + ")";
            return result;
        }
    }
    // Reached only through the loop condition, so Finished means the one percent test passed.
    result.Finished = true;
    return result;
}

}  // namespace corvalith
