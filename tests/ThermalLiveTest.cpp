// The workbench's live die temperatures: warm from the last keystroke's
// temperatures they are the cold run's to the Picard loop's tolerance, and
// an isothermal die stays the isothermal network bit for bit.

#include <gtest/gtest.h>

#include <cmath>

#include "fluid/Materials.h"
#include "meltnetwork/MeltNetwork.h"
#include "project/ThermalEvaluation.h"
#include "solver/Accuracy.h"
#include "solver/Stages.h"
#include "thermal/DieTemperature.h"

namespace corvalith {
namespace {

const Material& LdpeRao() {
    for (const Material& m : BuiltInMaterials())
        if (m.Name == "ldpe-rao") return m;
    throw std::logic_error("no ldpe-rao");
}

// ldpe-rao at 220 °C, two heater zones per body that differ by a few kelvin.
Project ZonedDie(double flowRate) {
    Project p;
    p.FlowRate = flowRate;
    p.Melt.Source = MeltSource::Material;
    p.Melt.Material = "ldpe-rao";
    p.Melt.Temperature = 220.0;
    SetMeltModel(p.Melt, FluidOf(LdpeRao(), 220.0));
    ProjectThermal t;
    t.Walls = "zones";
    t.Manifold = {{0.0, 100.0, 325.0}, {222.0, 216.0}};
    t.Lip = {{0.0, 200.0, 325.0}, {221.0, 218.0}};
    p.Thermal = t;
    return p;
}

// The Picard loop stops when no element's mean moves by more than
// ThermalTolerance in a pass: warm and cold runs agree to it (seen: 7e-12 K,
// pressures and lips to 4e-12 relative).
constexpr double KelvinAgreement = ThermalTolerance;
constexpr double RelativeAgreement = 1e-9;

void ExpectNearRelative(const std::vector<double>& a, const std::vector<double>& b,
                        const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i] / b[i], 1.0, RelativeAgreement) << what << " " << i;
}

TEST(ThermalLive, WarmFromTheLastKeystrokeIsTheColdRunToTheLoopsTolerance) {
    ThermalEvaluation before;
    EvaluateThermalLive(ZonedDie(9.2), &LdpeRao(), nullptr, before);
    ASSERT_TRUE(before.Finished()) << before.Problem;
    const ThermalNetwork start = before.Run.Record.Thermal->First;

    ThermalEvaluation cold, warm;
    EvaluateThermal(ZonedDie(9.26), &LdpeRao(), cold);
    EvaluateThermalLive(ZonedDie(9.26), &LdpeRao(), &start, warm);
    ASSERT_TRUE(cold.Finished() && warm.Finished()) << cold.Problem << warm.Problem;
    const ThermalRecord& c = *cold.Run.Record.Thermal;
    const ThermalRecord& w = *warm.Run.Record.Thermal;
    // The warm start is taken: fewer passes to settle the first network.
    EXPECT_LT(w.First.Passes, c.First.Passes);
    EXPECT_EQ(warm.Run.Record.Result.AdjustmentPasses, cold.Run.Record.Result.AdjustmentPasses);
    for (const auto* pair : {&c.First, &c.End}) {
        const ThermalNetwork& a = *pair;
        const ThermalNetwork& b = pair == &c.First ? w.First : w.End;
        ASSERT_EQ(a.NodeTemperature.size(), b.NodeTemperature.size());
        for (std::size_t k = 0; k < a.NodeTemperature.size(); ++k)
            EXPECT_NEAR(a.NodeTemperature[k], b.NodeTemperature[k], KelvinAgreement) << k;
        for (std::size_t i = 0; i < a.Segments.size(); ++i)
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_NEAR(a.Segments[i].Exit[j], b.Segments[i].Exit[j], KelvinAgreement) << i;
        ExpectNearRelative(a.Network.NodePressure, b.Network.NodePressure, "node pressure");
        ExpectNearRelative(a.Network.SegmentFlow, b.Network.SegmentFlow, "segment flow");
        ExpectNearRelative(a.LipOpening, b.LipOpening, "lip opening");
    }
    EXPECT_NEAR(w.IsothermalInletPressureEnd / c.IsothermalInletPressureEnd, 1.0,
                RelativeAgreement);
    // The live run leaves out what no live view shows.
    EXPECT_GT(c.IsothermalInletPressureFirst, 0.0);
    EXPECT_EQ(w.IsothermalInletPressureFirst, 0.0);
}

TEST(ThermalLive, StartOfAnotherDieIsIgnored) {
    Project coarse = ZonedDie(9.26);
    coarse.DivisionCount = 10;
    ThermalEvaluation other;
    EvaluateThermalLive(coarse, &LdpeRao(), nullptr, other);
    ASSERT_TRUE(other.Finished()) << other.Problem;
    ThermalEvaluation cold, warm;
    EvaluateThermal(ZonedDie(9.26), &LdpeRao(), cold);
    EvaluateThermalLive(ZonedDie(9.26), &LdpeRao(), &other.Run.Record.Thermal->First, warm);
    ASSERT_TRUE(warm.Finished()) << warm.Problem;
    // Another segment count: the start does not fit and the run is the cold one.
    EXPECT_EQ(warm.Run.Record.Thermal->End.Network.NodePressure,
              cold.Run.Record.Thermal->End.Network.NodePressure);
}

ProblemData DieAt(const char* flowRate) {
    FieldTexts fields = DefaultFieldTexts('.');
    fields[12] = flowRate;
    ProblemData pd;
    ReadInputFields(fields, 1, '.', pd);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    return pd;
}

// Walls at the melt temperature without dissipation, warm from the last
// keystroke's die (another flow rate, isothermal too): the network is the
// isothermal one bit for bit, as it is cold.
TEST(ThermalLive, WarmIsothermalDieIsTheIsothermalNetworkExactly) {
    const PowerLawFluid window{1372.9, 56.8, 0.407};
    const ThermalMelt melt = WithExponentialLaw(window, 0.00863);
    ThermalInput iso;
    iso.InletTemperature = 220.0;
    iso.Walls = UniformWalls(220.0);
    iso.Dissipation = false;
    const ThermalNetwork start =
        SolveThermalNetwork(DieAt("9.2"), melt, iso, ConvergedTolerance, 100);
    ASSERT_TRUE(start.Settled) << start.Problem;

    const ProblemData pd = DieAt("9.26");
    const ThermalNetwork warm =
        SolveThermalNetwork(pd, melt, iso, ConvergedTolerance, 100, {}, &start);
    const MeltNetwork network = SolveMeltNetwork(pd, window, ConvergedTolerance, 100);
    ASSERT_TRUE(warm.Settled) << warm.Problem;
    EXPECT_EQ(warm.Passes, 1);
    EXPECT_EQ(warm.Network.NodePressure, network.NodePressure);
    EXPECT_EQ(warm.Network.SegmentFlow, network.SegmentFlow);
    EXPECT_EQ(warm.Network.Deviation, network.Deviation);
    for (const double t : warm.NodeTemperature) EXPECT_EQ(t, 220.0);
}

}  // namespace
}  // namespace corvalith
