// fuzz_materials: the input is the whole text of a materials file. It either
// parses to entries that can all be calculated with, or is refused with one
// FluidError naming the file; an entry written out again reads back the same,
// and a shift to any temperature gives a usable fluid or a FluidError. Entries
// of the other melt models are never taken for a power law.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fluid/Materials.h"
#include "fluid/Melt.h"
#include "fuzz/FuzzSupport.h"

namespace corvalith::fuzz {

namespace {

bool Usable(const PowerLawFluid& f) {
    return ViscosityProblem(f.StandardViscosity).empty() &&
           ShearRateProblem(f.StandardShearRate).empty() && FlowIndexProblem(f.FlowIndex).empty();
}

bool SameRange(const std::optional<ValueRange>& a, const std::optional<ValueRange>& b) {
    return a.has_value() == b.has_value() && (!a || (a->Low == b->Low && a->High == b->High));
}

bool Same(const Material& a, const Material& b) {
    return a.Name == b.Name && a.Description == b.Description && a.Source == b.Source &&
           a.Fluid.StandardViscosity == b.Fluid.StandardViscosity &&
           a.Fluid.StandardShearRate == b.Fluid.StandardShearRate &&
           a.Fluid.FlowIndex == b.Fluid.FlowIndex &&
           a.ReferenceTemperature == b.ReferenceTemperature && a.Shift.Law == b.Shift.Law &&
           a.Shift.Coefficient == b.Shift.Coefficient &&
           a.Shift.ActivationEnergy == b.Shift.ActivationEnergy &&
           a.Model.has_value() == b.Model.has_value() &&
           SameRange(a.ShearRateRange, b.ShearRateRange) &&
           SameRange(a.TemperatureRange, b.TemperatureRange) && MaterialJson(a) == MaterialJson(b);
}

// A range read is ordered, each end passing the quantity's own check.
bool Sound(const std::optional<ValueRange>& range, std::string (*problem)(double)) {
    return !range || (range->Low <= range->High && problem(range->Low).empty() &&
                      problem(range->High).empty());
}

std::string AboveAbsoluteZero(double celsius) {
    return std::isfinite(celsius) && celsius > -ZeroCelsius ? std::string() : std::string("no");
}

}  // namespace

}  // namespace corvalith::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    using namespace corvalith::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Material> entries;
    try {
        entries = ParseMaterials(text, "m.json");
    } catch (const FluidError& e) {
        FUZZ_CHECK(std::string_view(e.what()).substr(0, 7) == "m.json:");
        return 0;
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Material& m = entries[k];
        FUZZ_CHECK(!m.Name.empty());
        FUZZ_CHECK(m.Model ? MeltProblem(*m.Model).empty() : Usable(m.Fluid));
        for (std::size_t j = 0; j < k; ++j) FUZZ_CHECK(entries[j].Name != m.Name);
        FUZZ_CHECK(m.Shift.Law == ShiftLaw::None || m.ReferenceTemperature.has_value());
        FUZZ_CHECK(Sound(m.ShearRateRange, ShearRateProblem));
        FUZZ_CHECK(Sound(m.TemperatureRange, AboveAbsoluteZero));

        const auto again = ParseMaterials("{\"materials\": [" + MaterialJson(m) + "]}", "again");
        FUZZ_CHECK(again.size() == 1);
        FUZZ_CHECK(Same(again[0], m));

        for (const double t : {-273.0, 0.0, 180.0, 260.0, 1e6}) {
            try {
                FUZZ_CHECK(MeltProblem(MeltOf(m, t)).empty());
            } catch (const FluidError&) {
                // As below, or a cross-wlf melt at or below its T*.
            }
            if (m.Model) {
                bool refused = false;
                try {
                    FluidOf(m, t);
                } catch (const FluidError&) {
                    refused = true;
                }
                FUZZ_CHECK(refused);
                continue;
            }
            try {
                const PowerLawFluid shifted = FluidOf(m, t);
                FUZZ_CHECK(Usable(shifted));
                FUZZ_CHECK(shifted.FlowIndex == m.Fluid.FlowIndex);
            } catch (const FluidError&) {
                // No shift law, or the shift leaves the range of a double.
            }
        }
        if (m.Shift.Law == ShiftLaw::None && !m.Model) {
            bool refused = false;
            try {
                FluidOf(m, 200.0);
            } catch (const FluidError&) {
                refused = true;
            }
            FUZZ_CHECK(refused);
        }
    }
    // Laid over the built-ins: every name once, the file's entries winning.
    const auto merged = MergeMaterials(BuiltInMaterials(), entries);
    for (const Material& m : entries) {
        const Material* found = FindMaterial(merged, m.Name);
        FUZZ_CHECK(found != nullptr && Same(*found, m));
    }
    for (const Material& b : BuiltInMaterials())
        FUZZ_CHECK(FindMaterial(merged, b.Name) != nullptr);
    return 0;
}
