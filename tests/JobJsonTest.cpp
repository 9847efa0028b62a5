// A melt and a design's options as a front end hands them over in JSON:
// resolved as the command line and the materials file resolve them, refused
// with the key at fault named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/JobJson.h"

namespace corvalith {
namespace {

const Material& BuiltIn(const std::string& name) { return *FindMaterial(BuiltInMaterials(), name); }

FluidSelection Choice(const std::string& json, char separator = '.') {
    return MeltChoiceFromJson(json, BuiltInMaterials(), separator);
}

// The same viscosity, to the bit, at rates across the range a die sees.
void ExpectSameCurve(const Melt& a, const Melt& b) {
    for (const double rate : {0.01, 1.0, 56.8, 1000.0, 1e5})
        EXPECT_EQ(Viscosity(a, rate), Viscosity(b, rate)) << rate;
}

TEST(MeltChoiceFromJson, PowerLawMaterialShiftedAsTheMaterialsShiftIt) {
    const FluidSelection chosen = Choice(R"({"material": "ldpe-rao", "temperature": 220})");
    ASSERT_TRUE(chosen.Base);
    const PowerLawFluid expected = FluidOf(BuiltIn("ldpe-rao"), 220.0);
    EXPECT_EQ(chosen.Base->StandardViscosity, expected.StandardViscosity);
    EXPECT_EQ(chosen.Base->FlowIndex, expected.FlowIndex);
    EXPECT_EQ(chosen.Material, "ldpe-rao");
    EXPECT_EQ(chosen.Temperature, 220.0);
    EXPECT_FALSE(chosen.Model);
}

TEST(MeltChoiceFromJson, ModelMaterialAtATemperatureTypedAsText) {
    const FluidSelection chosen =
        Choice(R"({"material": "pmma-rv825", "temperature": "250,5"})", ',');
    ASSERT_TRUE(chosen.Model);
    ASSERT_TRUE(chosen.Entry);
    EXPECT_EQ(chosen.MeltTemperature, 250.5);
    ExpectSameCurve(*chosen.Model, MeltOf(BuiltIn("pmma-rv825"), 250.5));
}

TEST(MeltChoiceFromJson, TypedEntryReadAsTheMaterialsFileReadsIt) {
    const std::string entry =
        R"({"name": "mine", "model": "carreau-yasuda", "zero_shear_viscosity": 4000,
            "relaxation_time": 0.2, "yasuda_exponent": 1.5, "flow_index": 0.35})";
    const FluidSelection chosen = Choice(R"({"melt": )" + entry + "}");
    ASSERT_TRUE(chosen.Model);
    const Material file = ParseMaterials(R"({"materials": [)" + entry + "]}", "file").front();
    ExpectSameCurve(*chosen.Model, MeltOf(file));
    EXPECT_EQ(chosen.Material, "mine");
}

TEST(MeltChoiceFromJson, SinglePowerLawValuesAndTheEmptyChoice) {
    const FluidSelection chosen = Choice(R"({"viscosity": "2,5", "flow_index": 0.5})", ',');
    EXPECT_EQ(chosen.Viscosity, 2.5);
    EXPECT_EQ(chosen.FlowIndex, 0.5);
    EXPECT_FALSE(chosen.ShearRate);
    EXPECT_FALSE(Choice("{}").Any());
}

struct Refusal {
    const char* name;
    const char* json;
    const char* message;
};

class MeltChoiceRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(MeltChoiceRefusal, NamesTheKey) {
    try {
        Choice(GetParam().json);
        FAIL() << "taken";
    } catch (const FluidError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MeltChoiceRefusal,
    testing::Values(
        Refusal{"not_json", "{", "melt: not a JSON object"},
        Refusal{"unknown_material", R"({"material": "nylon"})",
                "material: no material named \"nylon\" (there are: window, ldpe-rao, ps-678e, "
                "hdpe-sabic, pmma-rv825)"},
        Refusal{"material_and_melt", R"({"material": "window", "melt": {}})",
                "melt: excludes material"},
        Refusal{"temperature_alone", R"({"temperature": 200})",
                "temperature: needs a material or a melt"},
        Refusal{"below_absolute_zero", R"({"material": "ldpe-rao", "temperature": "-300"})",
                "temperature: must lie above absolute zero (-300 given)"},
        Refusal{
            "no_shift_law", R"({"material": "window", "temperature": 200})",
            "temperature: material \"window\" has no temperature shift: it can only be used at its "
            "own data"},
        Refusal{"power_law_value_of_a_model", R"({"material": "pmma-rv825", "flow_index": 0.4})",
                "flow_index: \"pmma-rv825\" is a cross melt; give its parameters in the melt"},
        Refusal{"misspelt_key", R"({"material": "hdpe-sabic", "te:perature": 127})",
                "melt: unknown key \"te:perature\""},
        Refusal{"model_that_needs_a_temperature", R"({"material": "hdpe-sabic"})",
                "material \"hdpe-sabic\" is a cross-wlf melt: it needs a temperature"},
        Refusal{"text_no_number", R"({"shear_rate": "fast"})",
                "shear_rate: \"fast\" is not a number"},
        Refusal{"value_out_of_range", R"({"flow_index": 2})",
                "flow_index: must lie in (0, 1.5] (2 given)"},
        Refusal{"entry_the_reader_refuses",
                R"({"melt": {"model": "cross", "zero_shear_viscosity": 1, "critical_stress": 1}})",
                "melt: \"flow_index\" is missing (entry \"melt\")"}),
    [](const testing::TestParamInfo<Refusal>& row) { return std::string(row.param.name); });

TEST(ChosenMelt, TheFieldsPowerLawInPaSecOrTheModel) {
    InputFields fields = DefaultInputFields('.');
    const Melt window = ChosenMelt(FluidSelection{}, fields, '.');
    ExpectSameCurve(window, Melt(PowerLawFluid{}));
    fields.UnitIndex = 0;  // the same texts in gf.s/cm2
    const PowerLawFluid inGf = std::get<PowerLawFluid>(ChosenMelt(FluidSelection{}, fields, '.'));
    EXPECT_EQ(inGf.StandardViscosity, 1372.9 * PaSecPerGfSecCm2);
    const FluidSelection model = Choice(R"({"material": "ps-678e", "temperature": 230})");
    ExpectSameCurve(ChosenMelt(model, fields, '.'), *model.Model);
}

TEST(DesignOptionsFromJson, TakesWhatTheDesignCommandTakes) {
    const DesignOptions defaults = DesignOptionsFromJson("{}", '.');
    EXPECT_EQ(defaults.Manifold, ManifoldRule::Taper);
    EXPECT_EQ(defaults.Path, ManifoldPath::Straight);
    EXPECT_FALSE(defaults.Slit1End || defaults.InletPressure || defaults.RadiusMin);
    const DesignOptions o = DesignOptionsFromJson(
        R"({"manifold": "constant-shear", "path": "inclined", "inlet_pressure": "3,5",
            "radius_min": 0.6, "radius_inlet": "2"})",
        ',');
    EXPECT_EQ(o.Manifold, ManifoldRule::ConstantShear);
    EXPECT_EQ(o.Path, ManifoldPath::Inclined);
    EXPECT_EQ(o.InletPressure, 3.5 / MpaPerGfCm2);
    EXPECT_EQ(o.RadiusMin, 0.6);
    EXPECT_EQ(o.RadiusInlet, 2.0);
    EXPECT_EQ(DesignOptionsFromJson(R"({"slit1_end": 4})", '.').Slit1End, 4.0);
}

TEST(DesignOptionsFromJson, RefusesNamingTheKey) {
    const std::pair<const char*, const char*> rows[] = {
        {"[]", "design: not a JSON object"},
        {R"({"manifold": "round"})", "manifold: must be \"taper\" or \"constant-shear\""},
        {R"({"path": 1})", "path: must be a text"},
        {R"({"slit1_end": 4, "inlet_pressure": 3})",
         "inlet_pressure: excludes slit1_end (the design has one anchor)"},
        {R"({"radius_min": 1})",
         "radius_min and radius_inlet apply to the constant-shear manifold"},
        {R"({"slit1_end": "1e999"})",
         "slit1_end: the value lies beyond the range of a double (1e999 given)"},
    };
    for (const auto& [json, message] : rows) {
        try {
            DesignOptionsFromJson(json, '.');
            ADD_FAILURE() << json << " taken";
        } catch (const JobRefused& e) {
            EXPECT_EQ(std::string(e.what()), message) << json;
        }
    }
}

}  // namespace
}  // namespace corvalith
