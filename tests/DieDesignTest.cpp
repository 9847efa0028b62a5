#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "datafile/DataFile.h"
#include "design/DieDesign.h"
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

TEST(DieDesignTest, InclinedWinterFritzDieHardlyDependsOnTheMelt) {
    const ProblemData die = DieWith({});
    DesignOptions inclined;
    inclined.Manifold = ManifoldRule::ConstantShear;
    inclined.Path = ManifoldPath::Inclined;
    double worstInclined = 0.0, worstTaper = 0.0;
    for (const RobustnessRow& row :
         DesignRobustness(DesignDie(die, inclined), RobustnessFlowIndices())) {
        ASSERT_TRUE(row.Settled);
        worstInclined = std::max(worstInclined, row.LargestDeviation);
    }
    for (const RobustnessRow& row : DesignRobustness(DesignDie(die, {}), RobustnessFlowIndices())) {
        ASSERT_TRUE(row.Settled);
        worstTaper = std::max(worstTaper, row.LargestDeviation);
    }
    // Measured over flow indices 0.2 to 1.0: 8.8 % against 27 %.
    EXPECT_LT(worstInclined, 0.5 * worstTaper);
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

}  // namespace
}  // namespace corvalith
