// fuzz_zones: the input is a heater-zone table as CSV. It is refused with a
// ThermalError naming the file and a line, or gives each body's zones with
// ascending edges, finite set points in the heaters' range and one more
// edge than set points; the default die under those walls (10 segments)
// settles with finite temperatures or says why it did not.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "solver/Accuracy.h"
#include "solver/Stages.h"
#include "thermal/ZoneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DieWalls walls;
    try {
        walls = ParseZones(text, "z.csv");
    } catch (const ThermalError& e) {
        FUZZ_CHECK(std::string_view(e.what()).substr(0, 6) == "z.csv:");
        return 0;
    }
    FUZZ_CHECK(!walls.Adiabatic);
    for (const WallZones* zones : {&walls.Manifold, &walls.Lip}) {
        FUZZ_CHECK(!zones->SetPoint.empty());
        FUZZ_CHECK(zones->Edges.size() == zones->SetPoint.size() + 1);
        for (std::size_t k = 0; k + 1 < zones->Edges.size(); ++k)
            FUZZ_CHECK(zones->Edges[k] < zones->Edges[k + 1] && zones->Edges[k] >= 0.0);
        for (const double t : zones->SetPoint)
            FUZZ_CHECK(std::isfinite(t) && t >= LowestSetPoint && t <= HighestSetPoint);
    }
    if (walls.Manifold.SetPoint.size() + walls.Lip.SetPoint.size() > 64) return 0;
    ProblemData pd;
    FieldTexts fields = DefaultFieldTexts('.');
    fields[11] = "10";
    if (ReadInputFields(fields, 1, '.', pd) != InputCheck::Accepted) return 0;
    DeriveConstants(pd);
    DiscretiseDie(pd);
    ThermalInput input;
    input.InletTemperature = 220.0;
    input.Walls = walls;
    const ThermalMelt melt = WithExponentialLaw(PowerLawFluid{}, 0.00863);
    try {
        const ThermalNetwork t = SolveThermalNetwork(pd, melt, input, ConvergedTolerance, 100);
        if (!t.Settled) {
            FUZZ_CHECK(!t.Problem.empty());
            return 0;
        }
        for (const double temperature : t.NodeTemperature) FUZZ_CHECK(std::isfinite(temperature));
        for (const SegmentTemperatures& s : t.Segments)
            for (const double e : s.Exit) FUZZ_CHECK(std::isfinite(e));
        for (const double p : t.Network.NodePressure) FUZZ_CHECK(std::isfinite(p) && p > 0.0);
    } catch (const ThermalError&) {
    }
    return 0;
}
