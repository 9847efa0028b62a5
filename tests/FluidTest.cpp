/*
 * Checks the fluid code by direct calls: shifting a material to a temperature, writing it into the
 * data file's fields, reading and merging materials files, and fitting a power law to measured
 * rows. Many tests close a circle, building a text or a curve from known constants and demanding
 * those constants back, with hand-worked figures beside them. Refusals go through FluidErrorOf,
 * which turns a thrown FluidError into its message, so tables of bad input can be compared by
 * text. The curves for the fits are made with ViscosityAt, so the fitting tests rely on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fluid/FluidFields.h"
#include "fluid/Materials.h"
#include "fluid/PowerLawFit.h"
#include "solver/Calculation.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {
namespace {

// Throws with the name when the material is gone, so the test fails with a readable reason. The
// reference points into the list from BuiltInMaterials(), which must therefore outlive the call.
const Material& BuiltIn(const char* name) {
    const Material* m = FindMaterial(BuiltInMaterials(), name);
    if (m == nullptr) throw std::runtime_error(std::string("no built-in ") + name);
    return *m;
}

// Only a FluidError is caught; another exception passes on and fails the test. A call that throws
// nothing gives "(no error)", which none of the expected messages contains, so a missing refusal
// fails the search.
std::string FluidErrorOf(const auto& call) {
    try {
        call();
    } catch (const FluidError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(TemperatureShiftTest, LdpeTwentyDegreesAboveItsReferenceByHand) {
    const Material& ldpe = BuiltIn("ldpe-rao");
    ASSERT_EQ(ldpe.ReferenceTemperature, 200.0);
    // exp(-0.00863 * 20) = exp(-0.1726) = 1 - 0.1726 + 0.014896 - 0.000857 + 0.000037
    // = 0.841476; 1099.3 Pa.s * 0.841476 = 925.03 Pa.s, at the same 100 1/s and n.
    const PowerLawFluid hot = FluidOf(ldpe, 220.0);
    EXPECT_NEAR(hot.StandardViscosity, 925.03, 0.005);
    // The shift acts on the viscosity alone, so the rate and the flow index must come through
    // exactly.
    EXPECT_EQ(hot.StandardShearRate, 100.0);
    EXPECT_EQ(hot.FlowIndex, 0.3286);
    // The book's own check figure: 373.1 Pa.s at 200 °C and 500 1/s.
    EXPECT_NEAR(ViscosityAt(FluidOf(ldpe, 200.0), 500.0), 373.1, 0.05);
}

TEST(TemperatureShiftTest, ArrheniusIsTimeTemperatureSuperpositionOfThePowerLaw) {
    Material m;
    m.Name = "tts";
    m.Fluid = {2000.0, 50.0, 0.35};
    m.ReferenceTemperature = 200.0;
    m.Shift = {ShiftLaw::Arrhenius, 0.0, 50000.0};
    // By hand: E/R = 6013.6 K, 1/503.15 K - 1/473.15 K = -1.2601e-4 1/K, so
    // a_T = exp(-0.75779) = 0.46869 and a_T^0.35 = 0.76703: 1534.05 Pa.s.
    const double hot = FluidOf(m, 230.0).StandardViscosity;
    EXPECT_NEAR(hot, 1534.05, 0.01);
    // The definition, eta(rate, T) = a_T * eta(a_T * rate, Tref), at any rate.
    const double aT = std::exp(50000.0 / GasConstant * (1.0 / 503.15 - 1.0 / 473.15));
    const PowerLawFluid hotFluid = FluidOf(m, 230.0);
    // For a power law, a_T * (a_T * rate / rate0)^(n - 1) is a_T^n times the unshifted curve, so
    // one factor holds at every rate. Comparing the ratio with 1 makes 1e-12 a relative limit, as
    // the viscosities differ widely between 0.5 and 3000 1/s.
    for (const double rate : {0.5, 50.0, 3000.0}) {
        EXPECT_NEAR(ViscosityAt(hotFluid, rate) / (aT * ViscosityAt(m.Fluid, aT * rate)), 1.0,
                    1e-12)
            << rate;
    }
    // Shifting the viscosity without the rate would give 2000 * 0.46869 = 937 Pa.s, about 597 Pa.s
    // too low.
    EXPECT_GT(std::fabs(hot - 2000.0 * aT), 100.0);  // not a_T alone
    EXPECT_EQ(FluidOf(m, 200.0).StandardViscosity, 2000.0);
}

TEST(TemperatureShiftTest, RefusedWithoutAShiftLawOrBelowAbsoluteZero) {
    EXPECT_NE(FluidErrorOf([] { FluidOf(BuiltIn("window"), 210.0); }).find("no temperature shift"),
              std::string::npos);
    EXPECT_NE(FluidErrorOf([] { FluidOf(BuiltIn("ldpe-rao"), -300.0); }).find("absolute zero"),
              std::string::npos);
    EXPECT_NE(FluidErrorOf([] { FluidOf(BuiltIn("ldpe-rao"), -1e6 + 1.0); }), "(no error)");
}

TEST(FluidFieldsTest, TheWindowMaterialWritesTheWindowsOwnTexts) {
    const PowerLawFluid window = FluidOf(BuiltIn("window"));
    FieldTexts fields = DefaultFieldTexts(',');
    const FieldTexts defaults = fields;
    // The texts themselves are compared, so writing the same fluid must also keep its spelling,
    // down to the decimal comma.
    SetFluidFields(fields, window, 1, ',');
    EXPECT_EQ(fields, defaults);
    // In gf.s/cm2 the same melt reads back to the same Pa.s.
    SetFluidFields(fields, window, 0, '.');
    // The value was divided by 98.0665 for the text and is multiplied again on reading. Exact
    // equality asks for a text with enough digits to lose nothing on the way.
    EXPECT_EQ(FluidOfFields(fields, 0, '.').StandardViscosity, 1372.9);
    // 1/3 has no finite decimal form, and a fixed number of decimals would lose the smallest
    // value. Each must still read back as the same double.
    for (const double v : {0.1, 1e-7, 123456789.123, 1.0 / 3.0, 9.80665e300})
        EXPECT_EQ(TextToReal(FieldText(v, ','), ','), v) << v;
}

// --- materials files -------------------------------------------------------

TEST(MaterialsFileTest, EntriesOverrideBuiltInsByNameAndAddNewOnes) {
    const std::string text = R"({"materials": [
  {"name": "ldpe-rao", "viscosity": 12, "viscosity_unit": "gf.s/cm2", "shear_rate": 100,
   "flow_index": 0.33, "source": "own lab"},
  {"name": "pp-h", "description": "a PP", "viscosity": 800, "shear_rate": 100,
   "flow_index": 0.3, "reference_temperature": 230,
   "temperature_shift": {"law": "arrhenius", "activation_energy": 40000}}
]})";
    // One entry replaces ldpe-rao where it stands and the other is new, so two entries lengthen
    // the list by one.
    const auto merged = MergeMaterials(BuiltInMaterials(), ParseMaterials(text, "m.json"));
    ASSERT_EQ(merged.size(), BuiltInMaterials().size() + 1);
    const Material* ldpe = FindMaterial(merged, "ldpe-rao");
    EXPECT_EQ(ldpe, &merged[1]);  // in place
    // Viscosities are held in Pa.s whatever unit the file uses: 12 gf.s/cm2 * 98.0665 = 1176.798
    // Pa.s.
    EXPECT_EQ(ldpe->Fluid.StandardViscosity, 12 * 98.0665);
    // The built-in has a shift law and the entry gives none, so the override must not inherit it.
    EXPECT_EQ(ldpe->Shift.Law, ShiftLaw::None);
    EXPECT_EQ(ldpe->Source, "own lab");
    const Material* pp = FindMaterial(merged, "pp-h");
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp->Shift.Law, ShiftLaw::Arrhenius);
    EXPECT_EQ(pp->Shift.ActivationEnergy, 40000.0);
    // An entry written out reads back the same.
    const auto again = ParseMaterials("{\"materials\": [" + MaterialJson(*pp) + "]}", "again");
    EXPECT_EQ(again[0].Fluid.StandardViscosity, 800.0);
    EXPECT_EQ(again[0].ReferenceTemperature, 230.0);
    EXPECT_EQ(again[0].Description, "a PP");
}

TEST(MaterialsFileTest, MeasuredRangesOfAnyModelAreReadAndWrittenBack) {
    // Three models with different sets of ranges: both, the temperature only, the shear rate only.
    // [200, 200] is accepted, as low may equal high.
    const std::string text = R"({"materials": [
      {"name": "pl", "viscosity": 800, "shear_rate": 100, "flow_index": 0.3,
       "shear_rate_range": [0.5, 2000], "temperature_range": [190, 250]},
      {"name": "c", "model": "cross", "zero_shear_viscosity": 5000, "critical_stress": 30000,
       "flow_index": 0.3, "temperature_range": [200, 200]},
      {"name": "w", "model": "cross-wlf", "flow_index": 0.25, "critical_stress": 2e4,
       "d1": 3e12, "d2": 263.15, "a1": 28, "a2": 51.6, "shear_rate_range": [1, 1e4]}]})";
    const std::vector<Material> read = ParseMaterials(text, "m.json");
    ASSERT_EQ(read.size(), 3U);
    ASSERT_TRUE(read[0].ShearRateRange && read[0].TemperatureRange);
    EXPECT_EQ(read[0].ShearRateRange->Low, 0.5);
    EXPECT_EQ(read[0].ShearRateRange->High, 2000.0);
    EXPECT_EQ(read[0].TemperatureRange->Low, 190.0);
    EXPECT_FALSE(read[1].ShearRateRange);
    EXPECT_EQ(read[1].TemperatureRange->High, 200.0);
    EXPECT_EQ(read[2].ShearRateRange->High, 1e4);
    for (const Material& m : read) {
        const Material back =
            ParseMaterials("{\"materials\": [" + MaterialJson(m) + "]}", "back.json").at(0);
        // Comparing presence catches a range that is lost on writing as well as one that was never
        // given.
        EXPECT_EQ(back.ShearRateRange.has_value(), m.ShearRateRange.has_value()) << m.Name;
        EXPECT_EQ(back.TemperatureRange.has_value(), m.TemperatureRange.has_value()) << m.Name;
        if (m.ShearRateRange) {
            EXPECT_EQ(back.ShearRateRange->Low, m.ShearRateRange->Low);
        }
        if (m.TemperatureRange) {
            EXPECT_EQ(back.TemperatureRange->High, m.TemperatureRange->High);
        }
    }
}

TEST(MaterialsFileTest, BrokenFilesNameThePathLineAndWhatIsWrong) {
    // Valid members without braces or line breaks, so a row built on them adds one mistake and
    // sets by its own breaks the line it falls on.
    const std::string good = R"("viscosity": 800, "shear_rate": 100, "flow_index": 0.3)";
    struct Row {
        const char* name;
        std::string text;
        std::string message;
    } const rows[] = {
        {"not JSON", "{\"materials\": [\n{\"name\": \"a\",\n}]}", "m.json:3: syntax error"},
        {"no materials array", "[]", "m.json:1: the file must be an object"},
        {"unknown top key", "{\"materials\": [], \"extra\": 1}", "m.json:1: unknown key \"extra\""},
        {"entry not an object", "{\"materials\": [\n 3]}", "m.json:2: an entry must be an object"},
        {"name missing", "{\"materials\": [\n{" + good + "}]}", "m.json:2: \"name\" is missing"},
        {"flow index out of range",
         "{\"materials\": [{\"name\": \"a\",\n \"viscosity\": 800, \"shear_rate\": 100,\n"
         "  \"flow_index\": 1.6}]}",
         "m.json:3: \"flow_index\" must lie in (0, 1.5]"},
        {"zero viscosity",
         "{\"materials\": [{\"name\": \"a\", \"viscosity\": 0, \"shear_rate\": 1, \"flow_index\": "
         "1}]}",
         "m.json:1: \"viscosity\" must be greater than zero"},
        {"viscosity as text",
         "{\"materials\": [{\"name\": \"a\",\n\"viscosity\": \"800\", \"shear_rate\": 1, "
         "\"flow_index\": 1}]}",
         "m.json:2: \"viscosity\" must be a number"},
        {"unknown unit",
         "{\"materials\": [{\"name\": \"a\", " + good + ",\n \"viscosity_unit\": \"P\"}]}",
         "m.json:2: \"viscosity_unit\" must be"},
        {"misspelt key", "{\"materials\": [{\"name\": \"a\", " + good + ",\n\n \"flow_idx\": 1}]}",
         "m.json:3: unknown key \"flow_idx\""},
        {"shift without reference temperature",
         "{\"materials\": [{\"name\": \"a\", " + good +
             ",\n \"temperature_shift\": {\"law\": \"exponential\", \"coefficient\": 0.01}}]}",
         "m.json:2: a \"temperature_shift\" needs a \"reference_temperature\""},
        {"unknown shift law",
         "{\"materials\": [{\"name\": \"a\", " + good +
             ", \"reference_temperature\": 200, \"temperature_shift\": {\n\"law\": \"wlf\"}}]}",
         "m.json:2: \"temperature_shift.law\" must be"},
        {"arrhenius without energy",
         "{\"materials\": [{\"name\": \"a\", " + good +
             ", \"reference_temperature\": 200, \"temperature_shift\": {\"law\": \"arrhenius\",\n"
             "\"coefficient\": 1}}]}",
         "\"temperature_shift.activation_energy\" is missing"},
        {"range not a pair",
         "{\"materials\": [{\"name\": \"a\", " + good + ",\n \"shear_rate_range\": [1]}]}",
         "m.json:2: \"shear_rate_range\" must be [low, high] in 1/s (entry \"a\")"},
        {"range of texts",
         "{\"materials\": [{\"name\": \"a\", " + good +
             ",\n \"temperature_range\": [\"200\", \"250\"]}]}",
         "m.json:2: \"temperature_range\" must be [low, high] in \u00b0C (entry \"a\")"},
        {"shear rate range reaching zero",
         "{\"materials\": [{\"name\": \"a\", " + good + ",\n \"shear_rate_range\": [0, 10]}]}",
         "m.json:2: \"shear_rate_range\": each end must"},
        {"temperature range below absolute zero",
         "{\"materials\": [{\"name\": \"a\", " + good +
             ",\n\n \"temperature_range\": [-300, 200]}]}",
         "m.json:3: \"temperature_range\": each end must be a temperature in \u00b0C above "
         "absolute zero (entry \"a\")"},
        {"range upside down",
         "{\"materials\": [{\"name\": \"a\", " + good + ",\n \"shear_rate_range\": [100, 10]}]}",
         "m.json:2: \"shear_rate_range\" must be [low, high] in 1/s, low not above high"},
        {"an entry after one with ranges keeps its lines",
         "{\"materials\": [{\"name\": \"a\", " + good +
             ", \"shear_rate_range\": [1, 10]},\n{\"name\": \"b\", " + good +
             ",\n\n \"flow_idx\": 1}]}",
         "m.json:4: unknown key \"flow_idx\" (entry \"b\")"},
        {"same name twice",
         "{\"materials\": [{\"name\": \"a\", " + good + "},\n{\"name\": \"a\", " + good + "}]}",
         "m.json:2: \"a\" is given twice"},
        {"number beyond a double", "{\"materials\": [{\"name\": \"a\", \"viscosity\": 1e999}]}",
         "m.json"},
    };
    for (const auto& row : rows) {
        const std::string message = FluidErrorOf([&] { ParseMaterials(row.text, "m.json"); });
        EXPECT_EQ(
            message.rfind(row.message, 0) == 0 || message.find(row.message) != std::string::npos,
            true)
            << row.name << ": " << message;
    }
    EXPECT_NE(FluidErrorOf([] {
                  ReadMaterialsFile("/nonexistent/m.json");
              }).find("/nonexistent/m.json: the materials file can not be opened"),
              std::string::npos);
}

// --- fitting ---------------------------------------------------------------

// Rows of eta = eta0 * (rate / rate0)^(n - 1), each times its own noise factor.
std::vector<ViscosityPoint> Curve(const PowerLawFluid& fluid, std::vector<double> rates,
                                  std::optional<double> temperature = std::nullopt,
                                  double shift = 1.0, std::vector<double> noise = {}) {
    std::vector<ViscosityPoint> points;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        ViscosityPoint p;
        p.ShearRate = rates[i];
        // noise is indexed along with rates, so it must be empty or hold a factor for each of
        // them. shift scales the viscosity and leaves the rate alone.
        p.Viscosity = shift * ViscosityAt(fluid, rates[i]) * (noise.empty() ? 1.0 : noise[i]);
        p.Temperature = temperature;
        p.Line = static_cast<int>(i) + 1;
        points.push_back(p);
    }
    return points;
}

TEST(PowerLawFitTest, GivesBackTheConstantsOfTheCurveItWasMadeFrom) {
    const PowerLawFluid truth{1099.3, 100.0, 0.3286};
    const std::vector<double> rates = {10, 30, 100, 300, 1000};
    // The options are the standard shear rate, then the lowest and the highest rate to use, here
    // left open.
    const auto exact = FitPowerLaw(Curve(truth, rates), {100.0, {}, {}});
    EXPECT_NEAR(exact.Fluid.StandardViscosity, 1099.3, 1e-9);
    EXPECT_NEAR(exact.Fluid.FlowIndex, 0.3286, 1e-12);
    EXPECT_LT(exact.LargestRelativeError, 1e-12);
    EXPECT_FALSE(exact.ActivationEnergy);
    // Default standard shear rate: the geometric middle of 10 and 1000.
    EXPECT_NEAR(FitPowerLaw(Curve(truth, rates)).Fluid.StandardShearRate, 100.0, 1e-12);

    // +-3 % noise, symmetric in log: the constants within a few percent, the
    // largest error about the noise.
    const auto noisy = FitPowerLaw(
        Curve(truth, rates, std::nullopt, 1.0, {1.03, 0.97, 1.03, 0.97, 1.03}), {100.0, {}, {}});
    // Three rows are high and two low, which lifts the fitted line by about (3 * 0.0296 - 2 *
    // 0.0305) / 5 = 0.0056 in log. The viscosity comes out some 0.6 % high, within the 2 %
    // allowed, and the slope hardly moves.
    EXPECT_NEAR(noisy.Fluid.FlowIndex, 0.3286, 0.01);
    EXPECT_NEAR(noisy.Fluid.StandardViscosity / 1099.3, 1.0, 0.02);
    EXPECT_NEAR(noisy.LargestRelativeError, 0.03, 0.02);

    // A range leaves the rows outside it out.
    auto bent = Curve(truth, rates);
    // The tripled row at 1000 1/s would change the slope if it were used. The range 10 to 300
    // includes its ends, so 10, 30, 100 and 300 make the 4 rows.
    bent.back().Viscosity *= 3.0;
    const auto ranged = FitPowerLaw(bent, {100.0, 10.0, 300.0});
    EXPECT_EQ(ranged.RowsUsed, 4);
    EXPECT_NEAR(ranged.Fluid.FlowIndex, 0.3286, 1e-12);
}

TEST(PowerLawFitTest, TwoTemperaturesGiveBackTheActivationEnergy) {
    Material m;
    m.Fluid = {2000.0, 50.0, 0.35};
    m.ReferenceTemperature = 200.0;
    m.Shift = {ShiftLaw::Arrhenius, 0.0, 50000.0};
    auto points = Curve(m.Fluid, {5, 50, 500}, 200.0);
    const auto hot = Curve(FluidOf(m, 240.0), {5, 50, 500}, 240.0);
    points.insert(points.end(), hot.begin(), hot.end());
    const auto fit = FitPowerLaw(points, {50.0, {}, {}});
    EXPECT_EQ(fit.Temperatures, 2);
    EXPECT_EQ(fit.ReferenceTemperature, 200.0);
    ASSERT_TRUE(fit.ActivationEnergy);
    // The two curves lie apart by a_T^0.35. A fit that took this factor for a_T itself would find
    // 0.35 * 50000 = 17500 J/mol, so the flow index has to be divided out.
    EXPECT_NEAR(*fit.ActivationEnergy, 50000.0, 1e-6);
    EXPECT_NEAR(fit.Fluid.FlowIndex, 0.35, 1e-12);
    EXPECT_NEAR(fit.Fluid.StandardViscosity, 2000.0, 1e-8);
    // The entry it makes shifts back to the measured curve.
    const Material entry = FittedMaterial(fit, "fitted", "test");
    EXPECT_NEAR(FluidOf(entry, 240.0).StandardViscosity, FluidOf(m, 240.0).StandardViscosity, 1e-8);
}

TEST(PowerLawFitTest, RefusesWhatDoesNotMakeAPowerLaw) {
    const PowerLawFluid f{1000.0, 10.0, 0.5};
    // With a flow index of 1 the fluid is a constant 1000 Pa.s and the noise factors alone shape
    // the curve. 0.1 and 10 give 100 Pa.s at 1 1/s and 10000 at 10: slope 2, n = 3. Turned round,
    // the slope is -2 and n = -1. The range 5 to 50 keeps one rate of three, 10.
    struct Row {
        const char* name;
        std::vector<ViscosityPoint> points;
        FitOptions options;
        std::string message;
    } const rows[] = {
        {"one shear rate", Curve(f, {10, 10, 10}), {}, "at least two distinct shear rates"},
        {"range keeps one", Curve(f, {1, 10, 100}), {{}, 5.0, 50.0}, "within the range"},
        {"viscosity rising too steeply",
         Curve({1000.0, 10.0, 1.0}, {1, 10}, {}, 1.0, {0.1, 10.0}),
         {},
         "the fitted flow index 3 must lie in (0, 1.5]"},
        {"viscosity falling too steeply",
         Curve({1000.0, 10.0, 1.0}, {1, 10}, {}, 1.0, {10.0, 0.1}),
         {},
         "must lie in (0, 1.5]"},
    };
    for (const auto& row : rows) {
        const std::string message = FluidErrorOf([&] { FitPowerLaw(row.points, row.options); });
        EXPECT_NE(message.find(row.message), std::string::npos) << row.name << ": " << message;
    }
}

TEST(ViscosityCsvTest, RowsHeaderAndRefusalsWithTheirLine) {
    const auto points = ParseViscosityCsv(
        "shear rate (1/s), viscosity (Pa.s), T (C)\r\n# capillary\n10;2000;200\n\n100\t800\t200\n",
        "c.csv");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].ShearRate, 100.0);
    EXPECT_EQ(points[1].Viscosity, 800.0);
    EXPECT_EQ(points[1].Temperature, 200.0);
    EXPECT_EQ(points[1].Line, 5);

    struct Row {
        const char* name;
        const char* text;
        const char* message;
    } const rows[] = {
        {"zero shear rate", "0,100\n1,50\n", "c.csv:1: the shear rate must be greater than zero"},
        {"negative viscosity", "1,100\n2,-5\n", "c.csv:2: the viscosity must be greater than zero"},
        {"not a number", "rate,eta\n1,100\n2,abc\n",
         "c.csv:3: the viscosity \"abc\" is not a number"},
        {"one column", "1,100\n2\n", "c.csv:2: a row must hold"},
        {"temperature on some rows", "1,100,200\n2,50\n", "c.csv:2: every row must give"},
        {"below absolute zero", "1,100,-300\n", "c.csv:1: the temperature must lie above"},
        {"nothing", "rate,eta\n", "c.csv: no rows"},
        {"infinity", "1,100\n2,1e999\n", "c.csv:2: the viscosity \"1e999\" is not a number"},
    };
    for (const auto& row : rows) {
        const std::string message = FluidErrorOf([&] { ParseViscosityCsv(row.text, "c.csv"); });
        EXPECT_NE(message.find(row.message), std::string::npos) << row.name << ": " << message;
    }
}

}  // namespace
}  // namespace corvalith
