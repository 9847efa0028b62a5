// Melt models beyond the power law: viscosity at points where the formulas
// give round numbers, the inverse of the flow curve, time-temperature
// superposition and the materials file's entries of each model.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fluid/Materials.h"
#include "fluid/Melt.h"

namespace corvalith {
namespace {

std::string FluidErrorOf(const auto& call) {
    try {
        call();
    } catch (const FluidError& e) {
        return e.what();
    }
    return "(no error)";
}

const CrossMelt Cross{5000.0, 30000.0, 0.3};
const CarreauYasudaMelt Carreau{8000.0, 0.0, 0.5, 2.0, 0.4};
const CarreauYasudaMelt Yasuda{8000.0, 40.0, 0.05, 0.7, 0.25};

TEST(MeltTest, ViscosityWhereTheFormulasGiveRoundNumbers) {
    // Cross: eta0 * rate = tau* makes the bracket 1 + 1.
    EXPECT_DOUBLE_EQ(Viscosity(Cross, 30000.0 / 5000.0), 2500.0);
    EXPECT_DOUBLE_EQ(Viscosity(Cross, 0.0), 5000.0);
    // Carreau: lambda * rate = 1 gives eta0 * 2^((n - 1) / 2).
    EXPECT_DOUBLE_EQ(Viscosity(Carreau, 2.0), 8000.0 * std::pow(2.0, -0.3));
    // Far beyond the knee a Carreau melt is the power law eta0 (lambda rate)^(n - 1).
    EXPECT_NEAR(Viscosity(Carreau, 1e7) / (8000.0 * std::pow(0.5e7, -0.6)), 1.0, 1e-12);
    // Carreau-Yasuda tends to its infinite-shear viscosity.
    EXPECT_NEAR(Viscosity(Yasuda, 1e300), 40.0, 1e-9);
}

TEST(MeltTest, FlowCurveInvertsAndItsSlopeIsTheDerivative) {
    const std::vector<Melt> melts = {
        PowerLawFluid{},           Cross,   CrossMelt{5000.0, 30000.0, 1.0},
        CrossMelt{2e4, 1e3, 0.05}, Carreau, Yasuda};
    for (const Melt& melt : melts) {
        for (double rate = 1e-8; rate < 1e8; rate *= 7.3) {
            const StressPoint p = StressAt(melt, rate);
            EXPECT_NEAR(ShearRateAt(melt, p.Stress) / rate, 1.0, 1e-13)
                << MeltParameters(melt) << " at " << rate;
            EXPECT_NEAR(p.Stress, Viscosity(melt, rate) * rate, 1e-14 * p.Stress);
            const double h = 1e-6 * rate;
            const double difference =
                (StressAt(melt, rate + h).Stress - StressAt(melt, rate - h).Stress) / (2 * h);
            EXPECT_NEAR(p.Slope / difference, 1.0, 1e-6) << MeltParameters(melt) << " at " << rate;
        }
    }
}

Material WithArrhenius(GeneralizedMelt melt) {
    Material m;
    m.Name = "tts";
    m.Model = melt;
    m.ReferenceTemperature = 200.0;
    m.Shift.Law = ShiftLaw::Arrhenius;
    m.Shift.ActivationEnergy = 45000.0;
    return m;
}

TEST(MeltTest, TemperatureShiftsByTimeTemperatureSuperposition) {
    // eta(rate, T) = a_T * eta(a_T * rate, Tref), a_T = exp(E/R (1/T - 1/Tref)).
    const double aT = std::exp(45000.0 / GasConstant * (1.0 / (230.0 + 273.15) - 1.0 / 473.15));
    for (const GeneralizedMelt& melt : {GeneralizedMelt(Cross), GeneralizedMelt(Yasuda)}) {
        const Material m = WithArrhenius(melt);
        const Melt hot = MeltOf(m, 230.0);
        const Melt reference = MeltOf(m);
        for (const double rate : {1e-3, 0.7, 12.0, 450.0, 9e4}) {
            EXPECT_NEAR(Viscosity(hot, rate) / (aT * Viscosity(reference, aT * rate)), 1.0, 1e-13)
                << MeltParameters(melt);
        }
    }
}

TEST(MeltTest, CrossWlfZeroShearViscosityFollowsItsOwnLaw) {
    Material m;
    m.Name = "wlf";
    m.Model = CrossWlfMelt{0.25, 2e5, 3e12, 373.15, 0.0, 28.0, 51.6};
    // T - T* = A2 halves the exponent: eta0 = D1 exp(-A1 / 2).
    const Melt at = MeltOf(m, 100.0 + 51.6);
    const auto& cross = std::get<CrossMelt>(at);
    EXPECT_NEAR(cross.ZeroShearViscosity / (3e12 * std::exp(-14.0)), 1.0, 1e-14);
    EXPECT_EQ(cross.CriticalStress, 2e5);
    EXPECT_EQ(cross.FlowIndex, 0.25);
    EXPECT_NE(FluidErrorOf([&] { MeltOf(m); }).find("needs a temperature"), std::string::npos);
    EXPECT_NE(FluidErrorOf([&] { MeltOf(m, 100.0); }).find("is not above its T*"),
              std::string::npos);
    m.ReferenceTemperature = 151.6;
    EXPECT_EQ(std::get<CrossMelt>(MeltOf(m)).ZeroShearViscosity, cross.ZeroShearViscosity);
    EXPECT_NE(FluidErrorOf([&] { FluidOf(m); }).find("is a cross-wlf melt, not a power law"),
              std::string::npos);
}

const char* const ModelEntries = R"({"materials": [
  {"name": "c", "model": "cross", "zero_shear_viscosity": 5000, "critical_stress": 30000,
   "flow_index": 0.3, "reference_temperature": 200,
   "temperature_shift": {"law": "arrhenius", "activation_energy": 45000}},
  {"name": "cy", "model": "carreau-yasuda", "zero_shear_viscosity": 8000,
   "relaxation_time": 0.5, "yasuda_exponent": 2, "flow_index": 0.4},
  {"name": "w", "model": "cross-wlf", "flow_index": 0.25, "critical_stress": 2e5, "d1": 3e12,
   "d2": 373.15, "a1": 28, "a2": 51.6, "source": "a data sheet"},
  {"name": "p", "model": "power-law", "viscosity": 800, "shear_rate": 100, "flow_index": 0.3}
]})";

TEST(MeltMaterialsTest, EntriesOfEachModelReadAndWriteBack) {
    const std::vector<Material> entries = ParseMaterials(ModelEntries, "m.json");
    ASSERT_EQ(entries.size(), 4u);
    const auto& c = std::get<CrossMelt>(*entries[0].Model);
    EXPECT_EQ(c.ZeroShearViscosity, 5000.0);
    EXPECT_EQ(c.CriticalStress, 30000.0);
    EXPECT_EQ(entries[0].Shift.Law, ShiftLaw::Arrhenius);
    const auto& cy = std::get<CarreauYasudaMelt>(*entries[1].Model);
    EXPECT_EQ(cy.InfiniteShearViscosity, 0.0);  // its default
    EXPECT_EQ(cy.RelaxationTime, 0.5);
    const auto& w = std::get<CrossWlfMelt>(*entries[2].Model);
    EXPECT_EQ(w.D3, 0.0);  // its default
    EXPECT_EQ(w.A2, 51.6);
    EXPECT_FALSE(entries[3].Model.has_value());
    EXPECT_EQ(entries[3].Fluid.StandardViscosity, 800.0);
    for (const Material& m : entries) {
        const auto again = ParseMaterials("{\"materials\": [" + MaterialJson(m) + "]}", "again");
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(MaterialJson(again[0]), MaterialJson(m));
    }
}

TEST(MeltMaterialsTest, RefusalsNameTheLineTheEntryAndTheKey) {
    const auto entry = [](const std::string& body) {
        return "{\"materials\": [\n{\"name\": \"x\",\n" + body + "}]}";
    };
    const std::string cross = R"("model": "cross", "zero_shear_viscosity": 5000,
"critical_stress": 30000, "flow_index": 0.3)";
    struct Row {
        const char* name;
        std::string text;
        std::string message;
    } const rows[] = {
        {"unknown model", entry("\"model\": \"bingham\""),
         "m.json:3: \"model\" must be \"power-law\", \"cross\", \"carreau-yasuda\" or "
         "\"cross-wlf\" (entry \"x\")"},
        {"power-law key in a cross entry", entry(cross + ",\n\"viscosity\": 3"),
         "m.json:5: unknown key \"viscosity\" for a \"cross\" entry (entry \"x\")"},
        {"critical stress missing",
         entry(R"("model": "cross", "zero_shear_viscosity": 5000, "flow_index": 0.3)"),
         "m.json:2: \"critical_stress\" is missing (entry \"x\")"},
        {"negative critical stress",
         entry("\"model\": \"cross\", \"zero_shear_viscosity\": 5000,\n\"critical_stress\": -1, "
               "\"flow_index\": 0.3"),
         "m.json:4: \"critical_stress\" must be greater than zero (entry \"x\")"},
        {"cross thickening",
         entry("\"model\": \"cross\", \"zero_shear_viscosity\": 5000, \"critical_stress\": 1,\n"
               "\"flow_index\": 1.2"),
         "m.json:4: \"flow_index\" must lie in (0, 1] (entry \"x\")"},
        {"infinite above zero-shear viscosity",
         entry("\"model\": \"carreau-yasuda\", \"zero_shear_viscosity\": 50,\n"
               "\"infinite_shear_viscosity\": 60, \"relaxation_time\": 1, "
               "\"yasuda_exponent\": 2, \"flow_index\": 0.5"),
         "m.json:4: \"infinite_shear_viscosity\" must be below \"zero_shear_viscosity\" (entry "
         "\"x\")"},
        {"yasuda exponent as text",
         entry("\"model\": \"carreau-yasuda\", \"zero_shear_viscosity\": 50, "
               "\"relaxation_time\": 1,\n\"yasuda_exponent\": \"2\", \"flow_index\": 0.5"),
         "m.json:4: \"yasuda_exponent\" must be a number (entry \"x\")"},
        {"wlf with a shift law",
         entry("\"model\": \"cross-wlf\", \"flow_index\": 0.3, \"critical_stress\": 1e5, "
               "\"d1\": 1e12, \"d2\": 373, \"a1\": 28, \"a2\": 51.6,\n\"temperature_shift\": "
               "{\"law\": \"exponential\", \"coefficient\": 0.01}"),
         "m.json:4: unknown key \"temperature_shift\" for a \"cross-wlf\" entry (entry \"x\")"},
        {"wlf without a2",
         entry("\"model\": \"cross-wlf\", \"flow_index\": 0.3, \"critical_stress\": 1e5, "
               "\"d1\": 1e12, \"d2\": 373, \"a1\": 28"),
         "m.json:2: \"a2\" is missing (entry \"x\")"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FluidErrorOf([&] { ParseMaterials(row.text, "m.json"); }), row.message)
            << row.name;
    }
}

// The built-in data-sheet melts give their sources' own formulas, written out
// here from the published constants, at temperatures away from any reference.
TEST(MeltTest, BuiltInDataSheetMeltsFollowTheirPublishedFormulas) {
    const auto crossWlf = [](double n, double tau, double d1, double d2, double a1, double a2) {
        return [=](double celsius, double rate) {
            const double t = celsius + 273.15 - d2;
            const double eta0 = d1 * std::exp(-a1 * t / (a2 + t));
            return eta0 / (1.0 + std::pow(eta0 * rate / tau, 1.0 - n));
        };
    };
    const auto pmma = [](double celsius, double rate) {
        const double eta0 = 1e-17 * std::exp(24294.0 / (celsius + 273.15));
        return eta0 / (1.0 + std::pow(eta0 * rate / 1.48e5, 1.0 - 0.21));
    };
    struct Case {
        const char* name;
        std::function<double(double, double)> published;
    };
    const std::vector<Case> cases = {
        {"ps-678e", crossWlf(0.252, 30800.0, 4.76e10, 373.15, 25.7, 61.06)},
        {"hdpe-sabic", crossWlf(0.393539, 64568.9, 3.76174e15, 153.15, 33.21, 51.6)},
        {"pmma-rv825", pmma},
    };
    for (const Case& c : cases) {
        const Material* material = FindMaterial(BuiltInMaterials(), c.name);
        ASSERT_NE(material, nullptr) << c.name;
        EXPECT_FALSE(material->Source.empty()) << c.name;
        for (const double celsius : {200.0, 230.0, 265.0}) {
            const Melt melt = MeltOf(*material, celsius);
            for (const double rate : {0.01, 10.0, 1000.0}) {
                const double expected = c.published(celsius, rate);
                EXPECT_NEAR(Viscosity(melt, rate) / expected, 1.0, 1e-12)
                    << c.name << " at " << celsius << " °C and " << rate << " 1/s";
            }
        }
    }
}

}  // namespace
}  // namespace corvalith
