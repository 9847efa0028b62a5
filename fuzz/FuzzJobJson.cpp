// fuzz_job_json: byte 0 picks what the rest is (bit 0 clear: a melt choice,
// set: a design's options; bit 1: ',' as the decimal separator), as the page's
// module takes them in JSON. A melt choice resolves to a fluid the
// calculation can run with, or is refused with one FluidError naming its key;
// the design's options come out finite and consistent, or one JobRefused
// names the key.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "run/JobJson.h"

namespace {

bool StartsWithOneOf(std::string_view text, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (text.substr(0, key.size()) == key && text.substr(key.size(), 2) == ": ") return true;
    }
    // A material that cannot be had names itself, as the command line says it.
    return text.substr(0, 41) == "radius_min and radius_inlet apply to the " ||
           text.substr(0, 10) == "material \"";
}

bool Finite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    if (size == 0) return 0;
    const bool design = (data[0] & 1U) != 0;
    const char separator = (data[0] & 2U) != 0 ? ',' : '.';
    const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (design) {
        try {
            const DesignOptions o = DesignOptionsFromJson(json, separator);
            FUZZ_CHECK(Finite(o.Slit1End) && Finite(o.InletPressure) && Finite(o.RadiusMin) &&
                       Finite(o.RadiusInlet));
            FUZZ_CHECK(!(o.Slit1End && o.InletPressure));
            FUZZ_CHECK(o.Manifold == ManifoldRule::ConstantShear ||
                       !(o.RadiusMin || o.RadiusInlet));
        } catch (const JobRefused& e) {
            FUZZ_CHECK(StartsWithOneOf(e.what(), {"design", "manifold", "path", "slit1_end",
                                                  "inlet_pressure", "radius_min", "radius_inlet"}));
        }
        return 0;
    }
    FluidSelection choice;
    try {
        choice = MeltChoiceFromJson(json, BuiltInMaterials(), separator);
    } catch (const FluidError& e) {
        FUZZ_CHECK(StartsWithOneOf(e.what(), {"melt", "material", "temperature", "viscosity",
                                              "shear_rate", "flow_index"}));
        return 0;
    }
    FUZZ_CHECK(!choice.Model || MeltProblem(*choice.Model).empty());
    FUZZ_CHECK(!choice.Base || MeltProblem(Melt(*choice.Base)).empty());
    FUZZ_CHECK(!choice.Viscosity || ViscosityProblem(*choice.Viscosity).empty());
    FUZZ_CHECK(!choice.ShearRate || ShearRateProblem(*choice.ShearRate).empty());
    FUZZ_CHECK(!choice.FlowIndex || FlowIndexProblem(*choice.FlowIndex).empty());
    FUZZ_CHECK(!(choice.Entry && (choice.Viscosity || choice.ShearRate || choice.FlowIndex)));
    // The melt the fields then hold is one the calculation runs with.
    const Melt melt = ChosenMelt(choice, DefaultInputFields(separator), separator);
    FUZZ_CHECK(MeltProblem(melt).empty());
    for (const double rate : {0.0, 1.0, 1e4}) {
        const double eta = Viscosity(melt, rate);
        FUZZ_CHECK(std::isfinite(eta) || rate == 0.0);
    }
    return 0;
}
