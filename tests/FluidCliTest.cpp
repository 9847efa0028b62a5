// The fluid through the command line: each option alone and together,
// materials with and without temperature, materials files that override or
// are broken, and every refusal, which leaves an earlier report untouched.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "datafile/DataFile.h"
#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

using test::fs::path;

test::CliRun Cli(const std::vector<std::string>& args, const path& folder) {
    test::CliOptions options;
    options.workDir = folder;
    return test::RunCli(args, options);
}

// The default data file with lines 14 to 17 as given.
std::string DataFile(const std::string& viscosity, const std::string& rate,
                     const std::string& index, const std::string& unit = "1") {
    InputFields fields = DefaultInputFields('.');
    fields.Texts[13] = viscosity;
    fields.Texts[14] = rate;
    fields.Texts[15] = index;
    std::string text = DataFileText(fields);
    return text.substr(0, text.rfind("= ") + 2) + unit + "\r\n";
}

const char* const UserMaterials = R"({"materials": [
  {"name": "ldpe-rao", "viscosity": 500, "shear_rate": 100, "flow_index": 0.35,
   "source": "own capillary run"},
  {"name": "pp-lab", "viscosity": 800, "shear_rate": 100, "flow_index": 0.3,
   "reference_temperature": 230,
   "temperature_shift": {"law": "arrhenius", "activation_energy": 40000}}
]}
)";

const char* const CrossMaterials = R"({"materials": [
  {"name": "pc", "model": "cross", "zero_shear_viscosity": 5000, "critical_stress": 30000,
   "flow_index": 0.3}
]}
)";

const char* const BrokenMaterials = "{\"materials\": [\n  {\"name\": \"pp-lab\",\n}]}\n";

struct FluidCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    // The summary's fluid line when finished, a line of the messages when refused.
    std::string expected;
    std::string dataFile = "";        // written as die.txt when given
    std::string userMaterials = "";   // the user's default materials file
    std::string otherMaterials = "";  // written as other.json when given
};

const std::string Default = DataFile("1372.9", "56.8", "0.407");

const FluidCase FluidCases[] = {
    {"viscosity_alone",
     {"--viscosity", "2000"},
     0,
     "Fluid: 2000 Pa.s at 56.8 1/s, flow index 0.407"},
    {"shear_rate_alone",
     {"--shear-rate", "100"},
     0,
     "Fluid: 1372.9 Pa.s at 100 1/s, flow index 0.407"},
    {"flow_index_alone",
     {"--flow-index", "0.5"},
     0,
     "Fluid: 1372.9 Pa.s at 56.8 1/s, flow index 0.5"},
    {"all_three",
     {"--viscosity", "9.5e2", "--shear-rate", "80", "--flow-index", "1.5"},
     0,
     "Fluid: 950 Pa.s at 80 1/s, flow index 1.5"},
    {"viscosity_in_the_data_files_unit",
     {"die.txt", "--viscosity", "14"},
     0,
     "Fluid: 14 gf.s/cm2 at 56.8 1/s, flow index 0.407",
     DataFile("1372.9", "56.8", "0.407", "0")},
    {"lines_14_to_16_ignored_without_the_option",
     {"die.txt"},
     0,
     "Before adjustment (first settlement after 1 sweep):",
     DataFile("900", "80", "0.45")},
    {"fluid_from_file",
     {"die.txt", "--fluid-from-file"},
     0,
     "Fluid: 900 Pa.s at 80 1/s, flow index 0.45 (from the data file)",
     DataFile("900", "80", "0.45")},
    {"fluid_from_file_and_an_option",
     {"die.txt", "--fluid-from-file", "--flow-index", "0.5"},
     0,
     "Fluid: 900 Pa.s at 80 1/s, flow index 0.5 (from the data file)",
     DataFile("900", "80", "0.45")},
    {"material_window",
     {"--material", "window"},
     0,
     "Fluid: 1372.9 Pa.s at 56.8 1/s, flow index 0.407 (material window)"},
    {"material",
     {"--material", "ldpe-rao"},
     0,
     "Fluid: 1099.3 Pa.s at 100 1/s, flow index 0.3286 (material ldpe-rao)"},
    // 1099.3 * exp(-0.00863 * 20) = 925.03 (checked by hand in FluidTest).
    {"material_at_a_temperature",
     {"--material", "ldpe-rao", "--temperature", "220"},
     0,
     "Fluid: 925.0325190135642 Pa.s at 100 1/s, flow index 0.3286 (material ldpe-rao at 220 "
     "\u00b0C)"},
    {"material_in_gf_units",
     {"die.txt", "--material", "window"},
     0,
     "Fluid: 13.999683887973976 gf.s/cm2 at 56.8 1/s, flow index 0.407 (material window)",
     DataFile("1372.9", "56.8", "0.407", "0")},
    {"material_and_an_option",
     {"--material", "ldpe-rao", "--flow-index", "0.4"},
     0,
     "Fluid: 1099.3 Pa.s at 100 1/s, flow index 0.4 (material ldpe-rao)"},
    {"users_file_overrides_a_built_in",
     {"--material", "ldpe-rao"},
     0,
     "Fluid: 500 Pa.s at 100 1/s, flow index 0.35 (material ldpe-rao)",
     "",
     UserMaterials},
    {"materials_option_adds_an_arrhenius_entry",
     {"--materials", "other.json", "--material", "pp-lab", "--temperature", "230"},
     0,
     "Fluid: 800 Pa.s at 100 1/s, flow index 0.3 (material pp-lab at 230 \u00b0C)",
     "",
     "",
     UserMaterials},
    {"broken_users_file_leaves_the_built_ins",
     {"--material", "ldpe-rao"},
     0,
     "Fluid: 1099.3 Pa.s at 100 1/s, flow index 0.3286 (material ldpe-rao)",
     "",
     BrokenMaterials},

    // Refusals.
    {"viscosity_zero", {"--viscosity", "0"}, 1, "--viscosity: must be greater than zero (0 given)"},
    {"viscosity_negative",
     {"--viscosity", "-5"},
     1,
     "--viscosity: must be greater than zero (-5 given)"},
    {"viscosity_not_a_number", {"--viscosity", "abc"}, 1, "--viscosity: \"abc\" is not a number"},
    {"viscosity_nan", {"--viscosity", "nan"}, 1, "--viscosity: \"nan\" is not a number"},
    {"viscosity_comma", {"--viscosity", "1372,9"}, 1, "--viscosity: \"1372,9\" is not a number"},
    {"shear_rate_zero",
     {"--shear-rate", "0"},
     1,
     "--shear-rate: must be greater than zero (0 given)"},
    {"shear_rate_infinite", {"--shear-rate", "inf"}, 1, "--shear-rate: \"inf\" is not a number"},
    {"flow_index_zero", {"--flow-index", "0"}, 1, "--flow-index: must lie in (0, 1.5] (0 given)"},
    {"flow_index_above_1_5",
     {"--flow-index", "1.5000001"},
     1,
     "--flow-index: must lie in (0, 1.5] (1.5000001 given)"},
    {"unknown_material",
     {"--material", "nylon"},
     1,
     "--material: no material named \"nylon\" (there are: window, ldpe-rao, ps-678e, hdpe-sabic, "
     "pmma-rv825)"},
    {"material_only_in_a_broken_file",
     {"--material", "pp-lab"},
     1,
     "--material: no material named \"pp-lab\"",
     "",
     BrokenMaterials},
    {"temperature_without_a_shift_law",
     {"--material", "window", "--temperature", "210"},
     1,
     "--temperature: material \"window\" has no temperature shift"},
    {"temperature_not_a_number",
     {"--material", "ldpe-rao", "--temperature", "hot"},
     1,
     "--temperature: \"hot\" is not a number"},
    {"temperature_below_absolute_zero",
     {"--material", "ldpe-rao", "--temperature", "-300"},
     1,
     "--temperature: must lie above absolute zero (-300 given)"},
    {"fluid_from_file_zero_viscosity",
     {"die.txt", "--fluid-from-file"},
     1,
     "--fluid-from-file: line 14 (Standard Viscosity of Fluid (Pa.s)): must be greater than zero "
     "(0 given)",
     DataFile("0", "80", "0.45")},
    {"fluid_from_file_flow_index_2",
     {"die.txt", "--fluid-from-file"},
     1,
     "--fluid-from-file: line 16 (Flow Index of Power Law Fluid): must lie in (0, 1.5] (2 given)",
     DataFile("900", "80", "2")},
    {"fluid_from_file_not_a_number",
     {"die.txt", "--fluid-from-file"},
     1,
     "--fluid-from-file: line 15 (Standard Shear Rate (1/sec)): \"8O\" is not a number",
     DataFile("900", "8O", "0.45")},
    {"cross_material_takes_no_power_law_value",
     {"--materials", "other.json", "--material", "pc", "--viscosity", "900"},
     1,
     "--viscosity: material \"pc\" is a cross melt; change its parameters in the materials file",
     "",
     "",
     CrossMaterials},
    {"materials_option_missing_file",
     {"--materials", "none.json", "--material", "pp-lab"},
     1,
     "--material: no material named \"pp-lab\""},
    {"temperature_without_material",
     {"--temperature", "210"},
     64,
     "--temperature requires --material"},
    {"fluid_from_file_with_material",
     {"die.txt", "--fluid-from-file", "--material", "window"},
     64,
     "--fluid-from-file excludes --material",
     Default},
    {"fluid_from_file_without_data_file",
     {"--fluid-from-file"},
     64,
     "--fluid-from-file: no DATAFILE given to take the fluid from"},
};

class FluidCliTest : public ::testing::TestWithParam<FluidCase> {};

TEST_P(FluidCliTest, ChoosesOrRefusesTheFluid) {
    const FluidCase& c = GetParam();
    test::TempFolder folder;
    const path config = folder.Path() / "config";
    test::fs::create_directories(config / "corvalith");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (!c.userMaterials.empty())
        test::WriteFile(config / "corvalith" / "materials.json", c.userMaterials);
    if (!c.otherMaterials.empty()) test::WriteFile(folder.Path() / "other.json", c.otherMaterials);
    if (!c.dataFile.empty()) test::WriteFile(folder.Path() / "die.txt", c.dataFile);
    const std::string earlier = "an earlier report\r\n";
    test::WriteFile(folder.Path() / "out.txt", earlier);

    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "out.txt", "--json", "out.json"});
    const test::CliRun run = Cli(args, folder.Path());
    ASSERT_FALSE(run.notStarted);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string report = test::ReadFileIfAny(folder.Path() / "out.txt").value_or("");
    if (c.exitCode == 0) {
        EXPECT_NE(run.out.find(c.expected + "\n"), std::string::npos) << run.out;
        EXPECT_NE(report, earlier);
        EXPECT_TRUE(test::fs::exists(folder.Path() / "out.json"));
    } else {
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        EXPECT_EQ(report, earlier);
        EXPECT_FALSE(test::fs::exists(folder.Path() / "out.json"));
    }
    const bool broken = c.userMaterials == BrokenMaterials;
    EXPECT_EQ(run.err.find(
                  "Materials file not used: " + (config / "corvalith" / "materials.json").string() +
                  ":3: syntax error") != std::string::npos,
              broken)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, FluidCliTest, ::testing::ValuesIn(FluidCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The same melt through an option gives the window's report byte for byte.
TEST(FluidCliSameFluid, TheWindowsFluidByAnyRouteGivesTheGoldenReport) {
    const std::string golden =
        test::ReadFileIfAny(path(CORVALITH_GOLDEN_DIR) / "default.report.txt").value();
    const std::vector<std::vector<std::string>> routes = {
        {},
        {"--material", "window"},
        {"--viscosity", "1372.9", "--shear-rate", "56.8", "--flow-index", "0.407"},
        {"die.txt", "--fluid-from-file"},
        {"other.txt"},  // lines 14 to 16 ignored
    };
    for (const auto& route : routes) {
        test::TempFolder folder;
        test::WriteFile(folder.Path() / "die.txt", Default);
        test::WriteFile(folder.Path() / "other.txt", DataFile("900", "80", "0.45"));
        std::vector<std::string> args = route;
        args.insert(args.end(), {"-o", "out.txt"});
        const test::CliRun run = Cli(args, folder.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(test::ReadFileIfAny(folder.Path() / "out.txt"), golden)
            << (route.empty() ? "no option" : route[0]);
    }
}

TEST(MaterialsCommand, ListsOneLineEachAndFlagsABrokenFile) {
    test::TempFolder folder;
    test::WriteFile(folder.Path() / "mine.json", UserMaterials);
    test::WriteFile(folder.Path() / "broken.json", BrokenMaterials);
    const test::CliRun run = Cli({"materials", "--materials", "mine.json"}, folder.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The user's entry overrides the built-in ldpe-rao in place; the built-in Cross-family
    // melts keep their place before the file's own pp-lab.
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0],
              "window: 1372.9 Pa.s at 56.8 1/s, flow index 0.407; no temperature shift; source: "
              "the window's design");
    EXPECT_EQ(lines[1],
              "ldpe-rao: 500 Pa.s at 100 1/s, flow index 0.35; no temperature shift; source: own "
              "capillary run");
    EXPECT_EQ(
        lines[2].rfind("ps-678e: cross-wlf: n = 0.252, tau* = 30800 Pa, D1 = 4.76e+10 Pa.s", 0),
        0u);
    EXPECT_EQ(lines[3].rfind("hdpe-sabic: cross-wlf: n = 0.393539, tau* = 64568.9 Pa", 0), 0u);
    EXPECT_EQ(
        lines[4].rfind("pmma-rv825: cross: eta0 = 3637.08 Pa.s, tau* = 148000 Pa, n = 0.21", 0),
        0u);
    EXPECT_EQ(lines[5],
              "pp-lab: 800 Pa.s at 100 1/s, flow index 0.3, at 230 \u00b0C; shift Arrhenius, E = "
              "40 kJ/mol; source: none given");
    const test::CliRun broken = Cli({"materials", "--materials", "broken.json"}, folder.Path());
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err,
              "Materials file not used: broken.json:3: syntax error while parsing "
              "object key - unexpected '}'; expected string literal\n");
    EXPECT_EQ(broken.out.substr(0, 8), "window: ");
}

TEST(FitFluidCommand, PrintsTheConstantsAndARoundTrippingEntry) {
    test::TempFolder folder;
    // eta = 2000 * (rate / 50)^(0.35 - 1) at 200 °C, and shifted by
    // a_T^0.35 = 0.767027 at 230 °C (E = 50 kJ/mol).
    std::string csv = "shear rate (1/s),viscosity (Pa.s),temperature (C)\n";
    for (const double rate : {5.0, 50.0, 500.0}) {
        const double eta = 2000.0 * std::pow(rate / 50.0, 0.35 - 1.0);
        const double aT = std::exp(50000.0 / 8.314462618 * (1.0 / 503.15 - 1.0 / 473.15));
        csv += std::to_string(rate) + "," + std::to_string(eta) + ",200\n";
        csv += std::to_string(rate) + "," + std::to_string(eta * std::pow(aT, 0.35)) + ",230\n";
    }
    test::WriteFile(folder.Path() / "curve.csv", csv);
    const test::CliRun run = Cli({"fit-fluid", "curve.csv", "--name", "pp-fit"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Standard viscosity: 2000 Pa.s at 50 1/s and 200 \u00b0C\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Flow index: 0.35\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Activation energy: 50 kJ/mol\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Largest relative error: 0.00 %\n"), std::string::npos) << run.out;
    // The printed entry, pasted into a materials file, calculates.
    const std::string entry = run.out.substr(run.out.find("Materials entry:\n") + 17);
    test::WriteFile(folder.Path() / "m.json", "{\"materials\": [" + entry + "]}");
    const test::CliRun calc = Cli(
        {"--materials", "m.json", "--material", "pp-fit", "--temperature", "230", "-o", "r.txt"},
        folder.Path());
    EXPECT_EQ(calc.exitCode, 0) << calc.err;
    EXPECT_NE(calc.out.find("Fluid: 1534.05"), std::string::npos) << calc.out;

    struct Refusal {
        std::vector<std::string> args;
        std::string file;
        std::string message;
    } const refusals[] = {
        {{"fit-fluid", "c.csv"}, "10,100\n10,90\n", "at least two distinct shear rates; 1 given"},
        {{"fit-fluid", "c.csv"},
         "10,100\n20,-1\n",
         "c.csv:2: the viscosity must be greater than zero"},
        {{"fit-fluid", "c.csv"},
         "1,100\n10,10000\n",
         "the fitted flow index 3 must lie in (0, 1.5]"},
        {{"fit-fluid", "c.csv", "--range", "20:5"},
         "1,100\n10,50\n",
         "--range: LOW must not exceed HIGH"},
        {{"fit-fluid", "c.csv", "--range", "5"},
         "1,100\n10,50\n",
         "--range: \"5\" must be LOW:HIGH"},
        {{"fit-fluid", "c.csv", "--shear-rate", "0"},
         "1,100\n10,50\n",
         "--shear-rate: must be greater than zero"},
        {{"fit-fluid", "none.csv"}, "", "none.csv: the viscosity curve can not be opened"},
    };
    for (const auto& r : refusals) {
        if (!r.file.empty()) test::WriteFile(folder.Path() / "c.csv", r.file);
        const test::CliRun refused = Cli(r.args, folder.Path());
        EXPECT_EQ(refused.exitCode, 1) << r.message;
        EXPECT_NE(refused.err.find(r.message), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
}

TEST(FitFluidCommand, PowerLawModelPrintsWhatTheDefaultPrints) {
    test::TempFolder folder;
    test::WriteFile(folder.Path() / "curve.csv",
                    "5,3000,200\n50,900,200\n500,200,200\n"
                    "5,2500,230\n50,700,230\n500,180,230\n");
    const test::CliRun plain = Cli({"fit-fluid", "curve.csv"}, folder.Path());
    const test::CliRun named =
        Cli({"fit-fluid", "curve.csv", "--model", "power-law"}, folder.Path());
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.out, plain.out);
    EXPECT_EQ(named.err, "");
}

TEST(FitFluidCommand, CrossFitPrintsErrorsAndAnEntryTheMaterialsFileTakes) {
    test::TempFolder folder;
    // eta = 5000 / (1 + (5000 rate / 30000)^0.7) Pa.s at 210 °C, shifted with E = 45 kJ/mol.
    std::string csv = "shear rate,viscosity,temperature\n";
    for (const double celsius : {190.0, 210.0, 230.0}) {
        const double aT =
            std::exp(45000.0 / 8.314462618 * (1.0 / (celsius + 273.15) - 1.0 / 483.15));
        for (int k = 0; k < 10; ++k) {
            const double rate = std::pow(10.0, -1.0 + 4.0 * k / 9.0);
            const double eta = aT * 5000.0 / (1.0 + std::pow(aT * 5000.0 * rate / 30000.0, 0.7));
            char row[96];
            std::snprintf(row, sizeof row, "%.17g,%.17g,%g\n", rate, eta, celsius);
            csv += row;
        }
    }
    test::WriteFile(folder.Path() / "curve.csv", csv);
    const test::CliRun run =
        Cli({"fit-fluid", "curve.csv", "--model", "cross", "--name", "pp-cross"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* line : {"Fitted a cross melt to 30 of 30 rows of ", " (3 temperatures)\n",
                             "Reference temperature: 210 \u00b0C\n",
                             "Zero-shear viscosity: 5000 \u00b1 ", "Critical stress: 30000 \u00b1 ",
                             "Flow index: 0.3 \u00b1 ", "Activation energy: 45 \u00b1 ",
                             "Largest relative error: 0.00 %\n", "\"model\": \"cross\""}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    const std::string entry = run.out.substr(run.out.find("Materials entry:\n") + 17);
    test::WriteFile(folder.Path() / "m.json", "{\"materials\": [" + entry + "]}");
    const test::CliRun listed = Cli({"materials", "--materials", "m.json"}, folder.Path());
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("pp-cross: cross: eta0 = 5000 Pa.s, tau* = 30000 Pa, n = 0.3, at "
                              "210 \u00b0C; shift Arrhenius, E = 45 kJ/mol"),
              std::string::npos)
        << listed.out;

    struct Refusal {
        std::vector<std::string> args;
        std::string file;
        std::string message;
    } const refusals[] = {
        {{"fit-fluid", "c.csv", "--model", "carreau-yasuda"},
         "1,100\n2,90\n3,80\n4,70\n",
         "c.csv: a carreau-yasuda fit of 4 parameters needs more rows than parameters"},
        {{"fit-fluid", "c.csv", "--model", "cross"},
         "1,1000\n10,250\n100,63\n1000,16\n",
         "c.csv: the rows do not determine the cross melt's"},
        {{"fit-fluid", "c.csv", "--model", "cross", "--shear-rate", "10"},
         "1,100\n10,50\n",
         "--shear-rate: only a power law has a standard shear rate"},
        {{"fit-fluid", "c.csv", "--model", "ellis"},
         "1,100\n10,50\n",
         "--model: \"ellis\" must be power-law, cross or carreau-yasuda"},
    };
    for (const auto& r : refusals) {
        test::WriteFile(folder.Path() / "c.csv", r.file);
        const test::CliRun refused = Cli(r.args, folder.Path());
        EXPECT_EQ(refused.exitCode, 1) << r.message;
        EXPECT_NE(refused.err.find(r.message), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
}

TEST(FluidBatch, EveryFileGetsTheMaterialAndARefusalMakesNoFolder) {
    test::TempFolder folder;
    test::WriteFile(folder.Path() / "a.txt", Default);
    test::WriteFile(folder.Path() / "b.txt", DataFile("900", "80", "0.45"));
    const test::CliRun run = Cli({"batch", "a.txt", "b.txt", "--out", "out", "--material",
                                  "ldpe-rao", "--temperature", "220"},
                                 folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* report : {"out/a.report.txt", "out/b.report.txt"}) {
        EXPECT_NE(test::ReadFileIfAny(folder.Path() / report)
                      .value_or("")
                      .find("Standard Viscosity of Fluid (Pa.s)      =  925.033"),
                  std::string::npos)
            << report;
    }
    const test::CliRun refused =
        Cli({"batch", "a.txt", "--out", "refused", "--flow-index", "2"}, folder.Path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "--flow-index: must lie in (0, 1.5] (2 given)\n");
    EXPECT_FALSE(test::fs::exists(folder.Path() / "refused"));
}

}  // namespace
}  // namespace corvalith
