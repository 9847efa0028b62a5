// Die temperatures: the isothermal limit bit for bit, the adiabatic limit
// against its closed form, the equilibrium rise of a long slit against the
// Newtonian and power-law conduction solutions, and the magnitudes a die
// engineer expects.

#include <gtest/gtest.h>

#include <cmath>

#include "fluid/ElementLaws.h"
#include "meltnetwork/MeltNetwork.h"
#include "meltnetwork/WallShearRates.h"
#include "run/RunThermal.h"
#include "solver/Accuracy.h"
#include "solver/Stages.h"
#include "tests/CalculationFixture.h"
#include "thermal/DieTemperature.h"
#include "thermal/TemperatureFigure.h"
#include "thermal/ZoneSettings.h"

namespace corvalith {
namespace {

constexpr int Steps = 100;
constexpr double B = 0.00863;  // 1/K, ldpe-rao's law
const PowerLawFluid Window{1372.9, 56.8, 0.407};

ProblemData DefaultDie() {
    ProblemData pd;
    ReadInputFields(DefaultFieldTexts('.'), 1, '.', pd);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    return pd;
}

ThermalInput Input(DieWalls walls, double rhoC = 2.0e6) {
    ThermalInput input;
    input.InletTemperature = 220.0;
    input.Walls = walls;
    input.Heat.Density = 800.0;
    input.Heat.HeatCapacity = rhoC / 800.0;
    return input;
}

DieWalls Insulated() {
    DieWalls walls;
    walls.Adiabatic = true;
    return walls;
}

TEST(Thermal, NusseltNumbersOfTheNewtonianLimit) {
    EXPECT_NEAR(SlitNusselt(1.0, true), 17.5, 1e-13);
    EXPECT_NEAR(TubeNusselt(1.0, true), 9.6, 1e-13);
    EXPECT_EQ(SlitNusselt(0.4, false), 8.235);
}

// Walls at the melt temperature without dissipation: every factor is 1 and
// the thermal network is the isothermal one, bit for bit, before and after
// the lip adjustment.
TEST(Thermal, IsothermalInputGivesTheIsothermalNetworkExactly) {
    const ProblemData pd = DefaultDie();
    ThermalInput input = Input(UniformWalls(220.0));
    input.Dissipation = false;
    const ThermalMelt melt = WithExponentialLaw(Window, B);
    const MeltNetwork iso = SolveMeltNetwork(pd, Window, ConvergedTolerance, Steps);
    const ThermalNetwork thermal = SolveThermalNetwork(pd, melt, input, ConvergedTolerance, Steps);
    ASSERT_TRUE(thermal.Settled) << thermal.Problem;
    EXPECT_EQ(thermal.Passes, 1);
    EXPECT_EQ(thermal.Network.NodePressure, iso.NodePressure);
    EXPECT_EQ(thermal.Network.SegmentFlow, iso.SegmentFlow);
    EXPECT_EQ(thermal.Network.Deviation, iso.Deviation);
    for (const double t : thermal.NodeTemperature) EXPECT_EQ(t, 220.0);

    const AdjustedMeltNetwork isoAdjusted =
        AdjustMeltNetwork(pd, Window, iso, ConvergedTolerance, Steps, 1000);
    const AdjustedThermalNetwork adjusted =
        AdjustThermalNetwork(pd, melt, input, thermal, ConvergedTolerance, Steps, 1000);
    ASSERT_TRUE(isoAdjusted.Finished && adjusted.Finished) << adjusted.Problem;
    EXPECT_EQ(adjusted.Passes, isoAdjusted.Passes);
    EXPECT_EQ(adjusted.Network.LipOpening, isoAdjusted.LipOpening);
    EXPECT_EQ(adjusted.Network.Network.NodePressure, isoAdjusted.Network.NodePressure);
    EXPECT_EQ(adjusted.Network.Network.SegmentFlow, isoAdjusted.Network.SegmentFlow);
}

// Insulated walls, a power law and the exponential law: T = T0 + (p0 - p)/(rho c)
// everywhere, so in the pressure P = (rho c / b)(exp(b (p0 - p)/(rho c)) - 1)
// measured from the inlet the die is isothermal. The split and the adjusted
// lips are the isothermal ones and p0 = (rho c / b) ln(1 + b p_iso / (rho c)).
TEST(Thermal, AdiabaticDieIsTheIsothermalOneInItsOwnPressure) {
    const ProblemData pd = DefaultDie();
    const double rhoC = 2.0e6;
    const ThermalInput input = Input(Insulated(), rhoC);
    const ThermalMelt melt = WithExponentialLaw(Window, B);
    const MeltNetwork iso = SolveMeltNetwork(pd, Window, ConvergedTolerance, Steps);
    const ThermalNetwork thermal = SolveThermalNetwork(pd, melt, input, ConvergedTolerance, Steps);
    ASSERT_TRUE(thermal.Settled) << thermal.Problem;
    const double pIso = iso.NodePressure[0];
    const double expected = rhoC / B * std::log1p(B * pIso / rhoC);
    EXPECT_NEAR(pIso / 1e6, 5.537, 5e-4);
    EXPECT_NEAR(expected / 1e6, 5.472, 5e-4);
    EXPECT_NEAR(thermal.Network.NodePressure[0] / expected, 1.0, 1e-6);
    for (std::size_t i = 0; i < iso.Deviation.size(); ++i)
        EXPECT_NEAR(thermal.Network.Deviation[i], iso.Deviation[i], 1e-6) << "segment " << i + 1;
    // Every outlet leaves at the adiabatic rise of the whole drop.
    for (const SegmentTemperatures& s : thermal.Segments)
        EXPECT_NEAR(s.Exit[2], 220.0 + thermal.Network.NodePressure[0] / rhoC, 1e-6);

    const AdjustedMeltNetwork isoAdjusted =
        AdjustMeltNetwork(pd, Window, iso, ConvergedTolerance, Steps, 1000);
    const AdjustedThermalNetwork adjusted =
        AdjustThermalNetwork(pd, melt, input, thermal, ConvergedTolerance, Steps, 1000);
    ASSERT_TRUE(isoAdjusted.Finished && adjusted.Finished) << adjusted.Problem;
    EXPECT_EQ(adjusted.Passes, isoAdjusted.Passes);
    for (std::size_t i = 0; i < iso.Deviation.size(); ++i)
        EXPECT_NEAR(adjusted.Network.LipOpening[i] / isoAdjusted.LipOpening[i], 1.0, 1e-6)
            << "segment " << i + 1;
    const double pIsoEnd = isoAdjusted.Network.NodePressure[0];
    EXPECT_NEAR(
        adjusted.Network.Network.NodePressure[0] / (rhoC / B * std::log1p(B * pIsoEnd / rhoC)), 1.0,
        1e-6);
}

// A long slit between walls at the inlet temperature: the bulk temperature
// settles where the wall takes what the flow dissipates. For a power law of
// index n = 1/s between plates the conduction solution gives
// T_b - T_w = (tau_w rate_w h^2 / k) B / ((2 + s)(3 + s)) with h = H/2 and
// B = [1 - 1/(2+s) - 1/(4+s) + 1/(5+2s)] (2+s)/(1+s); Newtonian: 24 mu U^2 / (35 k).
TEST(Thermal, LongSlitTendsToTheEquilibriumRise) {
    struct Row {
        const char* Name;
        double FlowIndex;
    };
    for (const Row row : {Row{"newtonian", 1.0}, Row{"power law 0.4", 0.4}}) {
        const PowerLawFluid fluid{1000.0, 10.0, row.FlowIndex};
        const ThermalMelt melt = WithExponentialLaw(fluid, 0.0);  // no temperature law
        const double gap = 2e-3, width = 0.1, length = 5.0, k = 0.2, rhoC = 2e6;
        const double q = 1e-6;  // m3/s
        const double perWidth = q / width;
        const double stress = SlitWallStress(fluid, gap, perWidth);
        const double rate = ShearRateAt(fluid, stress);
        ElementHeat e;
        e.Flow = q;
        e.Drop = 2.0 * stress * length / gap;
        e.WallConductance = SlitNusselt(row.FlowIndex, true) * k * width / gap * length;
        e.WallTemperature = 200.0;
        e.InletTemperature = 200.0;
        const ElementMarch m = MarchElement(e, melt, 200.0, rhoC);
        const double s = 1.0 / row.FlowIndex;
        const double h = gap / 2.0;
        const double bulk = (1.0 - 1.0 / (2.0 + s) - 1.0 / (4.0 + s) + 1.0 / (5.0 + 2.0 * s)) *
                            (2.0 + s) / (1.0 + s);
        const double rise = stress * rate * h * h / k * bulk / ((2.0 + s) * (3.0 + s));
        // The length is many relaxation lengths: e^-lambda is negligible.
        ASSERT_GT(e.WallConductance / (rhoC * q), 50.0) << row.Name;
        EXPECT_NEAR((m.ExitTemperature - 200.0) / rise, 1.0, 1e-10) << row.Name;
        if (row.FlowIndex == 1.0) {
            const double mu = 1000.0, u = perWidth / gap;
            EXPECT_NEAR(rise / (24.0 * mu * u * u / (35.0 * k)), 1.0, 1e-12) << row.Name;
        }
    }
}

double MeanDeviationSpread(const MeltNetwork& network) {
    double lo = 1e300, hi = -1e300;
    for (const double d : network.Deviation) {
        lo = std::fmin(lo, d);
        hi = std::fmax(hi, d);
    }
    return hi - lo;
}

// +1 K on one segment's walls: that segment's melt runs warmer and its lip
// must close; about 70 micrometres on the default die.
TEST(Thermal, OneKelvinOnOneSegmentTightensItsLip) {
    const ProblemData pd = DefaultDie();
    const ThermalMelt melt = WithExponentialLaw(Window, B);
    const auto adjustedLips = [&](const DieWalls& walls) {
        const ThermalInput input = Input(walls);
        const ThermalNetwork first =
            SolveThermalNetwork(pd, melt, input, ConvergedTolerance, Steps);
        EXPECT_TRUE(first.Settled) << first.Problem;
        const AdjustedThermalNetwork a =
            AdjustThermalNetwork(pd, melt, input, first, ConvergedTolerance, Steps, 1000);
        EXPECT_TRUE(a.Finished) << a.Problem;
        return a.Network.LipOpening;
    };
    const std::vector<double> base = adjustedLips(UniformWalls(220.0));
    const std::size_t segment = 9;  // segment 10
    DieWalls warmer = UniformWalls(220.0);
    const double lo = pd.Position[segment + 1] * 10.0 - pd.SegmentWidth * 5.0;
    const double hi = pd.Position[segment + 1] * 10.0 + pd.SegmentWidth * 5.0;
    warmer.Manifold.Edges = {0.0, lo, hi, pd.DieLength * 10.0};
    warmer.Manifold.SetPoint = {220.0, 221.0, 220.0};
    warmer.Lip = warmer.Manifold;
    const std::vector<double> warm = adjustedLips(warmer);
    const double change = (warm[segment] - base[segment]) * 1e4;  // micrometres
    RecordProperty("lip_change_um", std::to_string(change));
    std::printf("lip change of segment 10 at +1 K: %.2f um\n", change);
    EXPECT_LT(change, -30.0);
    EXPECT_GT(change, -150.0);
}

// Walls 5 K cooler at the die end than at the centre: the default die lets
// out most at its end (+5.2 % against -6.8 % at the inlet segment), and a
// stiffer melt there evens the spread.
TEST(Thermal, FallingWallProfileEvensTheSpread) {
    const ProblemData pd = DefaultDie();
    const ThermalMelt melt = WithExponentialLaw(Window, B);
    const ThermalNetwork flat =
        SolveThermalNetwork(pd, melt, Input(UniformWalls(220.0)), ConvergedTolerance, Steps);
    DieWalls falling;
    const std::size_t n = pd.DivisionCount;
    falling.Manifold.Edges.push_back(0.0);
    for (std::size_t i = 1; i <= n; ++i) {
        falling.Manifold.Edges.push_back(pd.Position[i] * 10.0 + pd.SegmentWidth * 5.0);
        falling.Manifold.SetPoint.push_back(220.0 - 5.0 * pd.Position[i] / pd.DieLength);
    }
    falling.Lip = falling.Manifold;
    const ThermalNetwork profiled =
        SolveThermalNetwork(pd, melt, Input(falling), ConvergedTolerance, Steps);
    ASSERT_TRUE(flat.Settled && profiled.Settled);
    const double before = MeanDeviationSpread(flat.Network);
    const double after = MeanDeviationSpread(profiled.Network);
    std::printf("spread of the flow deviations: %.4f flat, %.4f falling 5 K\n", before, after);
    EXPECT_LT(after, 0.7 * before);
}

// Zone set points instead of lip turns: five zones across the default die
// within 10 K of the melt. The set points found even the outflow, stay in
// their range, and no zone moved by half a kelvin either way does better.
TEST(Thermal, ZoneSettingsEvenTheOutflowWithinTheirRange) {
    const ProblemData pd = DefaultDie();
    const ThermalMelt melt = WithExponentialLaw(Window, B);
    ThermalInput start = Input(EvenZones(pd.DieLength * 10.0, 5, 220.0));
    const ZoneSettings found = FindZoneSettings(pd, melt, start, 10.0);
    ASSERT_TRUE(found.Found) << found.Problem;
    std::printf("uniformity before adjustment: %.4f at 220 °C, %.4f with the zones found\n",
                found.UniformityBefore, found.UniformityAfter);
    EXPECT_GT(found.UniformityAfter, found.UniformityBefore + 0.01);
    for (const double t : found.Walls.Manifold.SetPoint) {
        EXPECT_GE(t, 210.0);
        EXPECT_LE(t, 230.0);
    }
    const auto uniformity = [&](const DieWalls& walls) {
        ThermalInput input = start;
        input.Walls = walls;
        const ThermalNetwork t = SolveThermalNetwork(pd, melt, input, ConvergedTolerance, Steps);
        double sum = 0.0;
        for (const double d : t.Network.Deviation) sum += d * d;
        return 1.0 - std::sqrt(sum / static_cast<double>(t.Network.Deviation.size()));
    };
    EXPECT_NEAR(uniformity(found.Walls), found.UniformityAfter, 1e-12);
    for (std::size_t z = 0; z < 10; ++z) {
        for (const double by : {-0.5, 0.5}) {
            DieWalls moved = found.Walls;
            double& t = z < 5 ? moved.Manifold.SetPoint[z] : moved.Lip.SetPoint[z - 5];
            t += by;
            if (t < 210.0 || t > 230.0) continue;
            EXPECT_LE(uniformity(moved), found.UniformityAfter + 1e-6) << "zone " << z + 1;
        }
    }
}

// The temperature chart's data: the zones as flat steps clipped to the die,
// the melt at every manifold node from the centre to the end, an exit point
// at every segment's middle, and a JSON that reads back to the same lines.
TEST(Thermal, TemperatureFigureHoldsZonesAsStepsAndReadsBack) {
    const ProblemData pd = DefaultDie();
    DieWalls walls;
    walls.Manifold.Edges = {0.0, 100.0, 400.0};  // the last zone runs past the 325 mm die
    walls.Manifold.SetPoint = {225.0, 215.0};
    walls.Lip = UniformWalls(220.0).Lip;
    const ThermalInput input = Input(walls);
    const ThermalMelt melt = WithExponentialLaw(Window, B);
    const ThermalNetwork network = SolveThermalNetwork(pd, melt, input, 1e-10, 200);
    ASSERT_TRUE(network.Settled) << network.Problem;
    const TemperatureFigure figure = TemperatureFigureOf(pd, input, network);
    const double end = pd.DieLength * 10.0;
    using Line = std::vector<std::pair<double, double>>;
    EXPECT_EQ(figure.ManifoldWall,
              (Line{{0.0, 225.0}, {100.0, 225.0}, {100.0, 215.0}, {end, 215.0}}));
    EXPECT_EQ(figure.LipWall, (Line{{0.0, 220.0}, {end, 220.0}}));
    ASSERT_EQ(figure.Melt.size(), pd.DivisionCount + 1u);
    EXPECT_EQ(figure.Melt.front(), std::make_pair(0.0, 220.0));  // the inlet
    EXPECT_NEAR(figure.Melt.back().first, end, 1e-9);
    ASSERT_EQ(figure.Exit.size(), pd.DivisionCount + 0u);
    for (std::size_t i = 0; i < figure.Exit.size(); ++i) {
        EXPECT_NEAR(figure.Exit[i].first, (static_cast<double>(i) + 0.5) * end / pd.DivisionCount,
                    1e-9);
        EXPECT_EQ(figure.Exit[i].second, network.Segments[i].Exit[2]);
    }
    std::string problem;
    const auto back = ReadTemperatureFigureJson(TemperatureFigureJson(figure), problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(back->ManifoldWall, figure.ManifoldWall);
    EXPECT_EQ(back->LipWall, figure.LipWall);
    EXPECT_EQ(back->Melt, figure.Melt);
    EXPECT_EQ(back->Exit, figure.Exit);
    EXPECT_FALSE(back->Adiabatic);

    ThermalInput insulated = Input(Insulated());
    const TemperatureFigure none = TemperatureFigureOf(pd, insulated, network);
    EXPECT_TRUE(none.Adiabatic);
    EXPECT_TRUE(none.ManifoldWall.empty() && none.LipWall.empty());
}

TEST(Thermal, TemperatureFigureJsonRefusesWhatItCannotDraw) {
    struct Row {
        const char* Name;
        const char* Text;
        const char* Problem;
    };
    const Row rows[] = {
        {"not JSON", "{", "not a JSON object"},
        {"another format", R"({"format": "corvalith-fit", "melt": [[0, 1]]})", "\"format\""},
        {"no point", R"({"format": "corvalith-temperatures", "lip_wall": [[0, 220]]})",
         "no \"melt\" or \"exit\""},
        {"text point", R"({"format": "corvalith-temperatures", "melt": [[0, "hot"]]})",
         "\"melt\" must hold"},
        {"beyond double", R"({"format": "corvalith-temperatures", "exit": [[0, 1e999]]})",
         "not a JSON object"},  // the parser itself refuses it
        {"three numbers", R"({"format": "corvalith-temperatures", "exit": [[0, 1, 2]]})",
         "\"exit\" must hold"},
        {"adiabatic text", R"({"format": "corvalith-temperatures", "adiabatic": "yes"})",
         "\"adiabatic\""},
    };
    for (const Row& row : rows) {
        std::string problem;
        EXPECT_FALSE(ReadTemperatureFigureJson(row.Text, problem)) << row.Name;
        EXPECT_NE(problem.find(row.Problem), std::string::npos) << row.Name << ": " << problem;
    }
}

}  // namespace
}  // namespace corvalith

namespace corvalith {
namespace {

// A Cross melt at shift a is the Cross melt of zero-shear viscosity a eta0 and
// the same critical stress (eta_T(rate) = a eta0(a rate)): the span of a
// thermal run, each element at its own shift, is the span of the elements'
// own melts, found without the shift's algebra.
TEST(Thermal, WallShearRateSpanTakesEachElementsTemperature) {
    ProblemData pd = DefaultDie();
    const CrossMelt cross{3000.0, 30000.0, 0.35};
    const std::size_t n = pd.DivisionCount;
    ElementShifts shifts;
    for (std::size_t i = 1; i <= n; ++i) {
        pd.SegmentFlow[i] = pd.TotalFlowRate / static_cast<double>(n);
        pd.MidFlow[i] = pd.TotalFlowRate * (1.0 - pd.Position[i] / pd.DieLength);
        pd.LipOpening[i] = pd.InitialLipHeight;
        const double a = 0.5 + static_cast<double>(i) / static_cast<double>(n);
        shifts.Piece.push_back(a);
        shifts.Slit.push_back({a * 1.1, a * 0.9, a * 1.3});
    }
    double low = 1e300, high = 0.0;
    for (std::size_t i = 1; i <= n; ++i) {
        const auto at = [&](double a) {
            return Melt(
                CrossMelt{a * cross.ZeroShearViscosity, cross.CriticalStress, cross.FlowIndex});
        };
        const Melt piece = at(shifts.Piece[i - 1]);
        double rates[4] = {ShearRateAt(piece, TubeWallStress(piece, pd.ManifoldRadius[i] * 0.01,
                                                             pd.MidFlow[i] * 1e-6)),
                           0.0, 0.0, 0.0};
        const double gaps[3] = {pd.Slit1Height, pd.Slit2Height, pd.LipOpening[i]};
        for (std::size_t j = 0; j < 3; ++j) {
            const Melt slit = at(shifts.Slit[i - 1][j]);
            rates[j + 1] = ShearRateAt(
                slit, SlitWallStress(slit, gaps[j] * 0.01,
                                     pd.SegmentFlow[i] * 1e-6 / (pd.SegmentWidth * 0.01)));
        }
        for (const double r : rates) {
            low = std::fmin(low, r);
            high = std::fmax(high, r);
        }
    }
    const auto span = ThermalWallShearRateSpan(pd, cross, shifts);
    ASSERT_TRUE(span.has_value());
    EXPECT_NEAR(span->Low / low, 1.0, 1e-9);
    EXPECT_NEAR(span->High / high, 1.0, 1e-9);
    // Not the inlet melt's span: the shifts move it.
    const Melt atInlet = cross;
    const auto inlet = WallShearRateSpan(pd, &atInlet);
    ASSERT_TRUE(inlet.has_value());
    EXPECT_GT(std::fabs(inlet->High / high - 1.0), 1e-3);
}

}  // namespace
}  // namespace corvalith
