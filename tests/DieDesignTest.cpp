#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "datafile/DataFile.h"
#include "design/DesignJson.h"
#include "design/DieDesign.h"
#include "fluid/ElementLaws.h"
#include "solver/Accuracy.h"
#include "meltnetwork/MeltNetwork.h"
#include "tests/CalculationFixture.h"

namespace corvalith {
namespace {

ProblemData DieWith(std::initializer_list<std::pair<int, const char*>> changes) {
    ProblemData pd;
    ReadInputFields(InputWith(changes).Fields, 1, '.', pd);
    return pd;
}

struct DesignCase {
    const char* name;
    ManifoldRule rule;
    ManifoldPath path;
    const char* divisions;
    const char* flowIndex;
};

class DesignedDieTest : public ::testing::TestWithParam<DesignCase> {};

// The forward network, which knows nothing of the design, lets out Q / N
// from every segment of every designed die.
TEST_P(DesignedDieTest, ForwardNetworkSpreadsItEvenly) {
    const DesignCase& c = GetParam();
    DesignOptions options;
    options.Manifold = c.rule;
    options.Path = c.path;
    const DieDesign design = DesignDie(DieWith({{12, c.divisions}, {16, c.flowIndex}}), options);
    const DesignCheck check = CheckDesign(design);
    ASSERT_TRUE(check.Settled);
    EXPECT_LE(check.LargestDeviation, 1e-9) << "segment " << check.Segment;
    EXPECT_FALSE(check.LipAdjustmentNeeded);
    EXPECT_NEAR(check.InletPressure, design.InletPressure, 1e-12 * design.InletPressure);
}

INSTANTIATE_TEST_SUITE_P(
    Dies, DesignedDieTest,
    ::testing::Values(
        DesignCase{"TaperStraight10", ManifoldRule::Taper, ManifoldPath::Straight, "10", "0.407"},
        DesignCase{"TaperStraight20", ManifoldRule::Taper, ManifoldPath::Straight, "20", "0.407"},
        DesignCase{"TaperStraight100", ManifoldRule::Taper, ManifoldPath::Straight, "100", "0.407"},
        DesignCase{"TaperInclined20", ManifoldRule::Taper, ManifoldPath::Inclined, "20", "0.25"},
        DesignCase{"TaperInclined100Newtonian", ManifoldRule::Taper, ManifoldPath::Inclined, "100",
                   "1"},
        DesignCase{"ShearStraight10", ManifoldRule::ConstantShear, ManifoldPath::Straight, "10",
                   "0.7"},
        DesignCase{"ShearStraight100", ManifoldRule::ConstantShear, ManifoldPath::Straight, "100",
                   "0.3"},
        DesignCase{"ShearInclined20", ManifoldRule::ConstantShear, ManifoldPath::Inclined, "20",
                   "0.407"},
        DesignCase{"ShearInclined100", ManifoldRule::ConstantShear, ManifoldPath::Inclined, "100",
                   "0.407"},
        DesignCase{"ShearInclined100Newtonian", ManifoldRule::ConstantShear, ManifoldPath::Inclined,
                   "100", "1"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DieDesignTest, LastSegmentTakesTheAnchorLength) {
    const ProblemData die = DieWith({});
    EXPECT_NEAR(DesignDie(die, {}).Segments.back().Slit1Length, 3.0, 1e-12);
    DesignOptions options;
    options.Slit1End = 2.0;
    const DieDesign design = DesignDie(die, options);
    EXPECT_NEAR(design.Segments.back().Slit1Length, 2.0, 1e-12);
    // Anchored by its own inlet pressure, the same die comes out again.
    DesignOptions byPressure;
    byPressure.InletPressure = design.InletPressure;
    const DieDesign again = DesignDie(die, byPressure);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(again.Segments[i].Slit1Length, design.Segments[i].Slit1Length, 1e-9);
}

// A power-law die's flow split depends on neither the flow rate nor the
// viscosity level: every pressure scales by (flow ratio)^n or the viscosity
// ratio, and the geometry stays.
TEST(DieDesignTest, FlowRateAndViscosityLevelLeaveTheGeometry) {
    struct Scaling {
        const char* name;
        int field;
        const char* text;
        double pressureRatio;
    };
    const double n = 0.407;
    for (const Scaling& s : {Scaling{"flow doubled", 13, "18.52", std::pow(2.0, n)},
                             Scaling{"viscosity doubled", 14, "2745.8", 2.0}}) {
        for (const ManifoldPath path : {ManifoldPath::Straight, ManifoldPath::Inclined}) {
            DesignOptions options;
            options.Manifold = ManifoldRule::ConstantShear;
            options.Path = path;
            const DieDesign base = DesignDie(DieWith({}), options);
            ProblemData scaled = DieWith({});
            if (s.field == 13) scaled.TotalFlowRate *= 2.0;
            if (s.field == 14) scaled.Viscosity *= 2.0;
            const DieDesign other = DesignDie(scaled, options);
            EXPECT_NEAR(other.InletPressure / base.InletPressure, s.pressureRatio, 1e-12) << s.name;
            for (std::size_t i = 0; i < base.Segments.size(); ++i) {
                EXPECT_NEAR(other.Segments[i].Slit1Length, base.Segments[i].Slit1Length, 1e-12)
                    << s.name << ", segment " << i + 1;
                EXPECT_NEAR(other.Segments[i].ManifoldRadius, base.Segments[i].ManifoldRadius,
                            1e-12)
                    << s.name << ", segment " << i + 1;
            }
        }
    }
}

// The wall shear rate of a power-law fluid follows from the wall stress,
// gamma_w = gamma0 (tau_w / (eta gamma0))^(1/n), with tau_w = R dp / (2 l) in
// a pipe and H dp / (2 L) in a slit: the pressure drops of the network's own
// conductances give the textbook rates (3n+1)/n Q/(pi R^3) and
// (2n+1)/n 2 (Q/W)/H^2 that the design prints and equates.
TEST(DieDesignTest, WallShearRatesFollowFromTheNetworkDrops) {
    DesignOptions options;
    options.Manifold = ManifoldRule::ConstantShear;
    options.Path = ManifoldPath::Inclined;
    const DieDesign design = DesignDie(DieWith({{16, "0.6"}}), options);
    const DesignCheck check = CheckDesign(design);
    const ProblemData& pd = check.Network;
    const double etaGamma = pd.Viscosity * pd.ShearRate;
    const auto rate = [&](double stress) {
        return pd.ShearRate * std::pow(stress / etaGamma, 1.0 / pd.FlowIndex);
    };
    const double q = pd.TotalFlowRate / 20.0;
    for (std::size_t i = 1; i <= 20; ++i) {
        const DesignedSegment& s = design.Segments[i - 1];
        const double pipeStress = s.ManifoldRadius * pd.ManifoldDrop[i] / (2.0 * s.PieceLength);
        EXPECT_NEAR(rate(pipeStress), s.ManifoldShearRate, 1e-9 * s.ManifoldShearRate);
        const double slitDrop = etaGamma * std::pow(q / pd.Slit1Conductance[i], pd.FlowIndex);
        const double slitStress = pd.Slit1Height * slitDrop / (2.0 * s.Slit1Length);
        EXPECT_NEAR(rate(slitStress), s.Slit1ShearRate, 1e-9 * s.Slit1ShearRate);
    }
    // Equal where the radius follows the rule, not its floor.
    EXPECT_NEAR(design.Segments[0].ManifoldShearRate, design.Segments[0].Slit1ShearRate,
                1e-9 * design.Segments[0].Slit1ShearRate);
}

// Winter and Fritz's continuous coat-hanger die: x from the die end,
// R(x)^3 = a H1^2 x and dY/dx = 1 / sqrt((R/H1)^2 - 1), whose integral with
// u = (a x / H1)^(1/3) is Y = 3 H1 / (2a) (u sqrt(u^2 - 1) + acosh u).
double WinterFritzPreland(double x, double a, double h1) {
    const double u = std::cbrt(a * x / h1);
    return 3.0 * h1 / (2.0 * a) * (u * std::sqrt(u * u - 1.0) + std::acosh(u));
}

TEST(DieDesignTest, ContinuousFormulaIsTheIntegralOfTheSlope) {
    const double a = 0.2, h1 = 0.4, x = 10.0, step = 1e-5;
    const double slope =
        (WinterFritzPreland(x + step, a, h1) - WinterFritzPreland(x - step, a, h1)) / (2.0 * step);
    const double r = std::cbrt(a * h1 * h1 * x);
    EXPECT_NEAR(slope, 1.0 / std::sqrt(r / h1 * r / h1 - 1.0), 1e-8);
}

TEST(DieDesignTest, HundredSegmentsFollowWinterAndFritz) {
    for (const char* flowIndex : {"0.407", "0.8"}) {
        const ProblemData die = DieWith({{12, "100"}, {16, flowIndex}});
        DesignOptions options;
        options.Manifold = ManifoldRule::ConstantShear;
        options.Path = ManifoldPath::Inclined;
        const DieDesign design = DesignDie(die, options);
        const double n = die.FlowIndex, h1 = die.Slit1Height, length = die.DieLength;
        const double a = (3.0 * n + 1.0) / (2.0 * 3.1415926 * (2.0 * n + 1.0));
        const double floor = DefaultRadiusMinInSlit1Heights * h1;
        // Compare rises of the preland from the inlet segment, over the part
        // of the die where the radius follows the rule, not its floor.
        const DesignedSegment& first = design.Segments.front();
        const double yFirst = WinterFritzPreland(length - first.Position, a, h1);
        double largest = 0.0, rise = 0.0;
        for (const DesignedSegment& s : design.Segments) {
            const double x = length - s.Position;
            const double r = std::cbrt(a * h1 * h1 * x);
            if (r <= floor) break;
            EXPECT_NEAR(s.ManifoldRadius, r, 1e-12);
            const double expected = yFirst - WinterFritzPreland(x, a, h1);
            const double got = first.Slit1Length - s.Slit1Length;
            largest = std::max(largest, std::fabs(got - expected));
            rise = std::max(rise, expected);
        }
        // Measured: 1.3e-3 cm of a 14.4 cm rise (9e-5) for both flow indices.
        EXPECT_LE(largest, 2e-4 * rise) << "flow index " << flowIndex;
    }
}

double WorstOverFlowIndices(const DieDesign& design) {
    double worst = 0.0;
    for (const RobustnessRow& row : DesignRobustness(design, RobustnessFlowIndices())) {
        EXPECT_TRUE(row.Settled) << "flow index " << row.FlowIndex;
        worst = std::max(worst, row.LargestDeviation);
    }
    return worst;
}

// Equal wall shear rates in manifold and preland make the stresses, and so
// the pressure drops, follow the melt alike; only the floor of the radius
// and the flow index in the shear-rate factors leave a trace.
TEST(DieDesignTest, ConstantShearDieHardlyDependsOnTheMelt) {
    const ProblemData die = DieWith({});
    DesignOptions coatHanger;
    coatHanger.Manifold = ManifoldRule::ConstantShear;
    coatHanger.Path = ManifoldPath::Inclined;
    const double worstCoatHanger = WorstOverFlowIndices(DesignDie(die, coatHanger));
    const double worstTaper = WorstOverFlowIndices(DesignDie(die, {}));
    // Measured over flow indices 0.2 to 1.0: 8.8 % against 27 %.
    EXPECT_LT(worstCoatHanger, 0.5 * worstTaper);
}

// A die designed on the straight path but built with its manifold along the
// preland's back edge has longer manifold pieces than designed.
TEST(DieDesignTest, StraightPathDesignBuiltAsCoatHangerIsUneven) {
    const ProblemData die = DieWith({});
    DesignOptions options;
    options.Manifold = ManifoldRule::ConstantShear;
    const DesignCheck straight = CheckAsBuiltInclined(DesignDie(die, options));
    options.Path = ManifoldPath::Inclined;
    const DesignCheck inclined = CheckAsBuiltInclined(DesignDie(die, options));
    ASSERT_TRUE(straight.Settled && inclined.Settled);
    EXPECT_LE(inclined.LargestSpread, 1e-9);
    EXPECT_GT(straight.LargestSpread, 0.01);
}

// The figure is drawn from the JSON the command line writes: it reads back
// to the very numbers of the design.
TEST(DieDesignTest, JsonReadsBackForTheFigure) {
    DesignOptions options;
    options.Manifold = ManifoldRule::ConstantShear;
    options.Path = ManifoldPath::Inclined;
    DesignResults results;
    results.Design = DesignDie(DieWith({}), options);
    results.Check = CheckDesign(results.Design);
    results.Robustness = DesignRobustness(results.Design, {0.3, 0.407});
    const std::string text = DesignJsonText(results);
    std::string problem;
    const auto drawing = ReadDesignJson(text, problem);
    ASSERT_TRUE(drawing) << problem;
    ASSERT_EQ(drawing->Position.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(drawing->Slit1Length[i], results.Design.Segments[i].Slit1Length);
        EXPECT_EQ(drawing->ManifoldRadius[i], results.Design.Segments[i].ManifoldRadius);
    }
    EXPECT_EQ(drawing->Path, "inclined");
    EXPECT_EQ(drawing->RobustnessDeviation.size(), 2u);

    struct Broken {
        const char* name;
        std::string text;
        const char* problem;
    };
    std::string reversed = text;
    const std::string first = "\"position_cm\": 0.8125";
    reversed.replace(reversed.find(first), first.size(), "\"position_cm\": 40.0");
    for (const Broken& b : {Broken{"not JSON", "{", "not JSON"},
                            Broken{"no die", "{}", "die_length_cm must be a number above zero"},
                            Broken{"segment outside the die", reversed,
                                   "segment positions must rise inside the die"}}) {
        std::string why;
        EXPECT_FALSE(ReadDesignJson(b.text, why)) << b.name;
        EXPECT_EQ(why, b.problem) << b.name;
    }
}

struct RefusalCase {
    const char* name;
    ProblemData die;
    DesignOptions options;
    const char* message;
};

DesignOptions With(void (*change)(DesignOptions&)) {
    DesignOptions options;
    change(options);
    return options;
}

TEST(DieDesignTest, RefusalsNameTheCause) {
    const RefusalCase cases[] = {
        {"inlet pressure too low", DieWith({}),
         With([](DesignOptions& o) { o.InletPressure = 1000.0; }),
         "no positive slit(1) length exists at segment 1"},
        {"manifold too narrow", DieWith({{10, "0.3"}, {11, "0.2"}}),
         With([](DesignOptions& o) { o.InletPressure = 60000.0; }),
         "the manifold is too narrow for the flow"},
        {"anchor zero", DieWith({}), With([](DesignOptions& o) { o.Slit1End = 0.0; }),
         "the design needs the slit(1) length at the die end above zero"},
        {"radius floor below slit(1)", DieWith({}), With([](DesignOptions& o) {
             o.Manifold = ManifoldRule::ConstantShear;
             o.Path = ManifoldPath::Inclined;
             o.RadiusMin = 0.2;
         }),
         "the inclined manifold finds no length"},
        {"negative radius floor", DieWith({}), With([](DesignOptions& o) { o.RadiusMin = -1.0; }),
         "the smallest manifold radius above zero"},
        {"no flow", DieWith({{13, "0"}}), DesignOptions{}, "the total flow rate above zero"},
        {"zero flow index", DieWith({{16, "0"}}), DesignOptions{}, "the flow index above zero"},
        {"zero lip", DieWith({{4, "0"}}), DesignOptions{}, "the initial lip height above zero"},
        {"zero end radius", DieWith({{11, "0"}}), DesignOptions{},
         "the manifold radius at the die end above zero"},
    };
    for (const RefusalCase& c : cases) {
        try {
            DesignDie(c.die, c.options);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const DesignRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// A Cross melt of the default die's viscosity level with a plateau the die's
// low rates reach: 5000 Pa.s, tau* 30 kPa, n 0.3.
const Melt CrossForDie = CrossMelt{5000.0, 3.0e4, 0.3};

struct MeltDesignCase {
    const char* name;
    Melt melt;
    ManifoldRule rule;
    ManifoldPath path;
    const char* divisions;
};

class MeltDesignedDieTest : public ::testing::TestWithParam<MeltDesignCase> {};

// The melt network, solved on its own from the designed geometry, lets out
// Q / N from every segment to round-off.
TEST_P(MeltDesignedDieTest, MeltNetworkSpreadsItEvenly) {
    const MeltDesignCase& c = GetParam();
    DesignOptions options;
    options.Manifold = c.rule;
    options.Path = c.path;
    const DieDesign design = DesignDie(DieWith({{12, c.divisions}}), options, c.melt);
    ProblemData pd = design.Inputs;
    ApplySegmentProfiles(design.Profiles(), pd);
    const MeltNetwork network = SolveMeltNetwork(pd, c.melt, ConvergedTolerance, 100);
    ASSERT_TRUE(network.Settled);
    const double mean = pd.TotalFlowRate * 1e-6 / static_cast<double>(pd.DivisionCount);
    for (std::size_t i = 0; i < pd.DivisionCount; ++i)
        EXPECT_NEAR(network.SegmentFlow[i] / mean, 1.0, 1e-12) << "segment " << i + 1;
    EXPECT_NEAR(network.NodePressure.front() / 98.0665, design.InletPressure,
                1e-12 * design.InletPressure);
    const DesignCheck check = CheckDesign(design);
    ASSERT_TRUE(check.Settled);
    EXPECT_LE(check.LargestDeviation, 1e-12);
    EXPECT_FALSE(check.LipAdjustmentNeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Melts, MeltDesignedDieTest,
    ::testing::Values(MeltDesignCase{"CrossTaperStraight20", CrossForDie, ManifoldRule::Taper,
                                     ManifoldPath::Straight, "20"},
                      MeltDesignCase{"CrossShearStraight100", CrossForDie,
                                     ManifoldRule::ConstantShear, ManifoldPath::Straight, "100"},
                      MeltDesignCase{"CrossShearInclined20", CrossForDie,
                                     ManifoldRule::ConstantShear, ManifoldPath::Inclined, "20"},
                      MeltDesignCase{"CarreauYasudaTaperInclined20",
                                     CarreauYasudaMelt{8000.0, 10.0, 0.5, 0.7, 0.35},
                                     ManifoldRule::Taper, ManifoldPath::Inclined, "20"}),
    [](const auto& row) { return std::string(row.param.name); });

// Constant shear for a melt is equal wall shear stress: every manifold piece
// carries at its wall the stress slit(1) carries at Q / N.
TEST(DieDesignTest, MeltManifoldCarriesTheSlitWallStress) {
    DesignOptions options;
    options.Manifold = ManifoldRule::ConstantShear;
    options.RadiusMin = 0.01;
    const DieDesign design = DesignDie(DieWith({}), options, CrossForDie);
    const ProblemData& pd = design.Inputs;
    const double q = pd.TotalFlowRate / static_cast<double>(pd.DivisionCount);
    const double slit =
        SlitWallStress(CrossForDie, pd.Slit1Height * 0.01, q / pd.SegmentWidth * 1e-4);
    for (const DesignedSegment& s : design.Segments) {
        EXPECT_NEAR(TubeWallStress(CrossForDie, s.ManifoldRadius * 0.01, s.ManifoldFlow * 1e-6),
                    slit, 1e-10 * slit)
            << "at " << s.Position << " cm";
        EXPECT_NEAR(s.ManifoldShearRate, s.Slit1ShearRate, 1e-9 * s.Slit1ShearRate);
    }
}

// A Cross melt of n = 1 is Newtonian at eta0 / 2: its design is the power-law
// design of n = 1 at that viscosity, but for the power-law pipe's pi of
// 3.1415926 (a relative 2e-8).
TEST(DieDesignTest, NewtonianCrossMeltDesignsThePowerLawDie) {
    for (const ManifoldRule rule : {ManifoldRule::Taper, ManifoldRule::ConstantShear}) {
        DesignOptions options;
        options.Manifold = rule;
        const ProblemData die = DieWith({{16, "1"}});
        const DieDesign power = DesignDie(die, options);
        const Melt newtonian = CrossMelt{2.0 * die.Viscosity * 98.0665, 1.0e5, 1.0};
        const DieDesign melt = DesignDie(die, options, newtonian);
        EXPECT_NEAR(melt.InletPressure / power.InletPressure, 1.0, 1e-7);
        for (std::size_t i = 0; i < power.Segments.size(); ++i) {
            const DesignedSegment& a = power.Segments[i];
            const DesignedSegment& b = melt.Segments[i];
            EXPECT_NEAR(b.Slit1Length / a.Slit1Length, 1.0, 1e-7) << "segment " << i + 1;
            EXPECT_NEAR(b.ManifoldRadius / a.ManifoldRadius, 1.0, 1e-7) << "segment " << i + 1;
            EXPECT_NEAR(b.Slit1ShearRate / a.Slit1ShearRate, 1.0, 1e-9) << "segment " << i + 1;
            EXPECT_NEAR(b.ManifoldShearRate / a.ManifoldShearRate, 1.0, 1e-7)
                << "segment " << i + 1;
        }
    }
}

// Anchored by its own inlet pressure, a melt's design comes out again.
TEST(DieDesignTest, MeltDesignAnchoredByItsInletPressureIsTheSame) {
    const DieDesign design = DesignDie(DieWith({}), {}, CrossForDie);
    DesignOptions byPressure;
    byPressure.InletPressure = design.InletPressure;
    const DieDesign again = DesignDie(DieWith({}), byPressure, CrossForDie);
    for (std::size_t i = 0; i < design.Segments.size(); ++i)
        EXPECT_NEAR(again.Segments[i].Slit1Length, design.Segments[i].Slit1Length, 1e-9);
}

TEST(DieDesignTest, MeltDesignRefusesAMeltItCannotCalculate) {
    try {
        DesignDie(DieWith({}), {}, CrossMelt{5000.0, 0.0, 0.3});
        ADD_FAILURE() << "not refused";
    } catch (const DesignRefused& e) {
        EXPECT_NE(std::string(e.what()).find("\"critical_stress\""), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace corvalith
