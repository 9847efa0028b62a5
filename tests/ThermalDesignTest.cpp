// Design with die temperatures: the isothermal limit bit for bit, the
// adiabatic limit (the temperature a function of the local pressure alone)
// against its closed form, and the direction a hotter die end moves slit(1).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "design/DieDesign.h"
#include "run/DesignReport.h"
#include "run/RunDesign.h"
#include "tests/CalculationFixture.h"
#include "thermal/ThermalDesign.h"

namespace corvalith {
namespace {

constexpr double B = 0.00863;  // 1/K, ldpe-rao's law
const PowerLawFluid Window{1372.9, 56.8, 0.407};

// The default die as ReadInputFields leaves it: the window's fluid in Pa.s.
ProblemData DefaultInputs() {
    ProblemData pd;
    ReadInputFields(DefaultFieldTexts('.'), 1, '.', pd);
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

// Walls at the melt temperature without dissipation: every shift is 1 and the
// design is the isothermal one, bit for bit, for either rule and path.
TEST(ThermalDesign, IsothermalInputGivesTheIsothermalDesignExactly) {
    struct Row {
        const char* Name;
        ManifoldRule Rule;
        ManifoldPath Path;
    };
    for (const Row& row :
         {Row{"taper, straight", ManifoldRule::Taper, ManifoldPath::Straight},
          Row{"constant shear, inclined", ManifoldRule::ConstantShear, ManifoldPath::Inclined}}) {
        DesignOptions options;
        options.Manifold = row.Rule;
        options.Path = row.Path;
        ThermalInput input = Input(UniformWalls(220.0));
        input.Dissipation = false;
        const ProblemData inputs = DefaultInputs();
        const DieDesign iso = DesignDie(inputs, options);
        const ThermalDieDesign made = DesignDieWithTemperatures(
            inputs, options, WithExponentialLaw(Window, B), input, nullptr);
        EXPECT_EQ(made.Redesigns, 1) << row.Name;
        EXPECT_EQ(made.Slit1Change, 0.0) << row.Name;
        EXPECT_EQ(made.Design.InletPressure, iso.InletPressure) << row.Name;
        EXPECT_EQ(made.Design.NodePressure, iso.NodePressure) << row.Name;
        ASSERT_EQ(made.Design.Segments.size(), iso.Segments.size());
        for (std::size_t i = 0; i < iso.Segments.size(); ++i) {
            const DesignedSegment& a = made.Design.Segments[i];
            const DesignedSegment& b = iso.Segments[i];
            EXPECT_EQ(a.Slit1Length, b.Slit1Length) << row.Name << ", segment " << i + 1;
            EXPECT_EQ(a.ManifoldRadius, b.ManifoldRadius) << row.Name << ", segment " << i + 1;
            EXPECT_EQ(a.PieceLength, b.PieceLength) << row.Name << ", segment " << i + 1;
            EXPECT_EQ(a.ManifoldShearRate, b.ManifoldShearRate) << row.Name;
        }
        EXPECT_EQ(made.Network.Network.NodePressure[0], made.IsothermalInletPressure) << row.Name;
    }
}

// One shift a on every element: a power law's drops at a Q are a^n times
// those at Q, so the geometry stays and every pressure scales by a^n; a Cross
// melt at shift a is the Cross melt of zero-shear viscosity a eta0 (and the
// same critical stress), whose design it must be.
TEST(ThermalDesign, UniformShiftIsTheMeltAtAnotherViscosity) {
    const ProblemData inputs = DefaultInputs();
    const double a = 0.7;
    DesignOptions shifted;
    shifted.Shifts.Piece.assign(inputs.DivisionCount, a);
    shifted.Shifts.Slit.assign(inputs.DivisionCount, {a, a, a});
    const DieDesign iso = DesignDie(inputs, {});
    const DieDesign power = DesignDie(inputs, shifted);
    const double scale = std::pow(a, inputs.FlowIndex);
    EXPECT_NEAR(power.InletPressure / (scale * iso.InletPressure), 1.0, 1e-12);
    const CrossMelt cross{3000.0, 30000.0, 0.35};
    const DieDesign melt = DesignDie(inputs, shifted, cross);
    const DieDesign viscous = DesignDie(
        inputs, {}, CrossMelt{a * cross.ZeroShearViscosity, cross.CriticalStress, cross.FlowIndex});
    EXPECT_NEAR(melt.InletPressure / viscous.InletPressure, 1.0, 1e-9);
    for (std::size_t i = 0; i < iso.Segments.size(); ++i) {
        EXPECT_NEAR(power.Segments[i].Slit1Length / iso.Segments[i].Slit1Length, 1.0, 1e-12)
            << "segment " << i + 1;
        EXPECT_NEAR(melt.Segments[i].Slit1Length / viscous.Segments[i].Slit1Length, 1.0, 1e-9)
            << "segment " << i + 1;
        EXPECT_NEAR(melt.Segments[i].ManifoldShearRate / viscous.Segments[i].ManifoldShearRate, 1.0,
                    1e-9)
            << "segment " << i + 1;
    }
}

// Insulated walls, a power law and the exponential law: T = T0 + (p0 - p)/(rho c)
// everywhere, so in P = (rho c / b)(exp(b (p0 - p)/(rho c)) - 1) the die is
// isothermal. Anchored by the last slit(1) length, the designed lengths are
// the isothermal design's and p0 = (rho c / b) ln(1 + b p_iso / (rho c)).
TEST(ThermalDesign, AdiabaticDesignIsTheIsothermalOneInItsOwnPressure) {
    const double rhoC = 2.0e6;
    DieWalls insulated;
    insulated.Adiabatic = true;
    const ProblemData inputs = DefaultInputs();
    const DieDesign iso = DesignDie(inputs, {});
    const ThermalDieDesign made = DesignDieWithTemperatures(
        inputs, {}, WithExponentialLaw(Window, B), Input(insulated, rhoC), nullptr);
    EXPECT_LE(made.Slit1Change, ThermalDesignTolerance);
    double largest = 0.0;
    for (std::size_t i = 0; i < iso.Segments.size(); ++i) {
        const double ratio = made.Design.Segments[i].Slit1Length / iso.Segments[i].Slit1Length;
        largest = std::fmax(largest, std::fabs(ratio - 1.0));
        EXPECT_NEAR(ratio, 1.0, 5e-6) << "segment " << i + 1;
    }
    const double pIso = iso.InletPressure * 98.0665;
    const double expected = rhoC / B * std::log1p(B * pIso / rhoC);
    const double p0 = made.Design.InletPressure * 98.0665;
    std::printf(
        "adiabatic design: %d redesigns, slit(1) within %.2e, inlet %.6f MPa against "
        "%.6f MPa (%.2e)\n",
        made.Redesigns, largest, p0 / 1e6, expected / 1e6, p0 / expected - 1.0);
    EXPECT_NEAR(p0 / expected, 1.0, 1e-6);
    EXPECT_LT(p0, 0.99 * pIso);  // the dissipation's effect is there to be caught
    // The designed die lets out Q/N with its temperatures.
    for (const double d : made.Network.Network.Deviation) EXPECT_NEAR(d, 0.0, 1e-6);
}

// Walls rising linearly by 5 K from the centre to the die end (no dissipation,
// so that only the walls warm the melt), the design anchored by its inlet
// pressure: a warmer segment passes Q/N at a lower viscosity, so it needs a
// longer slit(1), the more the warmer.
TEST(ThermalDesign, HotterDieEndNeedsLongerSlit1) {
    const ProblemData inputs = DefaultInputs();
    const DieDesign iso = DesignDie(inputs, {});
    DesignOptions options;
    options.InletPressure = iso.InletPressure;
    DieWalls rising;
    const std::size_t n = inputs.DivisionCount;
    const double width = inputs.DieLength / static_cast<double>(n);
    rising.Manifold.Edges.push_back(0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double middle = (static_cast<double>(i) + 0.5) * width;
        rising.Manifold.Edges.push_back((static_cast<double>(i) + 1.0) * width * 10.0);
        rising.Manifold.SetPoint.push_back(220.0 + 5.0 * middle / inputs.DieLength);
    }
    rising.Lip = rising.Manifold;
    ThermalInput input = Input(rising);
    input.Dissipation = false;
    const ThermalDieDesign made =
        DesignDieWithTemperatures(inputs, options, WithExponentialLaw(Window, B), input, nullptr);
    double before = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double longer = made.Design.Segments[i].Slit1Length - iso.Segments[i].Slit1Length;
        EXPECT_GT(longer, before) << "segment " << i + 1;
        before = longer;
    }
    std::printf("walls +5 K at the end: slit(1) %.4f cm longer at segment 1, %.4f cm at %zu\n",
                made.Design.Segments[0].Slit1Length - iso.Segments[0].Slit1Length, before, n);
    for (const double d : made.Network.Network.Deviation) EXPECT_NEAR(d, 0.0, 1e-6);
}

// The "thermal" object joins the design's JSON at its end and leaves every
// other byte as the design's own JSON has it.
TEST(ThermalDesign, JsonKeepsTheDesignsOwnTextAndAddsTheTemperatures) {
    DesignOutcome outcome = DesignDataText(std::nullopt, '.', RunOptions{}, DesignOptions{});
    ASSERT_TRUE(outcome.Results.has_value());
    DesignResults& run = *outcome.Results;
    const std::string plain = DesignJsonText(run);
    DesignTemperatures t;
    t.Walls = "adiabatic";
    t.InletTemperature = 220.0;
    t.ExitTemperature.assign(run.Design.Segments.size(), 0.1);
    t.EntryTemperature = t.ExitTemperature;
    t.IsothermalSlit1Length = t.ExitTemperature;
    run.Thermal = t;
    const std::string with = DesignJsonWithTemperatures(run);
    const std::string kept = plain.substr(0, plain.size() - 3);  // before "\n}\n"
    EXPECT_EQ(with.substr(0, kept.size()), kept);
    EXPECT_EQ(with.substr(kept.size(), 16), ",\n  \"thermal\": {");
    EXPECT_NE(with.find("\"exit_temperature_c\": 0.1"), std::string::npos);
}

}  // namespace
}  // namespace corvalith
