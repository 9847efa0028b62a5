// Melts of other models than the power law through the command line: the
// report states the model, the JSON carries both networks, the power law is
// the limit of a Cross melt, and what cannot take such a melt refuses it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report/ReportReader.h"
#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

using test::fs::path;

// The commands run in a temporary folder, so the directory macro has to give a path that also
// resolves from there.
const path Melts = path(CORVALITH_MELTS_DIR) / "melts.json";

// Runs the program with folder as its working directory, so relative names such as out.txt land
// where the tests then look for them.
test::CliRun Cli(const std::vector<std::string>& args, const path& folder) {
    test::CliOptions options;
    options.workDir = folder;
    return test::RunCli(args, options);
}

// Splits at CRLF only: a lone line feed stays inside its line, and text after the last CRLF is
// dropped. For example "a\r\n\r\nb" gives "a" and an empty line, but no "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The lines from the one starting with `first` up to the next blank line.
std::vector<std::string> Block(const std::string& report, const std::string& first) {
    // Stays empty when no line starts with `first`. Two missing blocks would therefore compare
    // equal, so a comparison of two reports needs a check of the size beside it.
    std::vector<std::string> block;
    bool in = false;
    for (const std::string& line : Lines(report)) {
        // rfind with position 0 can match only at the start of the line, so this tests the prefix
        // without searching the rest.
        if (!in && line.rfind(first, 0) == 0) in = true;
        // Tested before the line is stored, so the blank line that ends the block is left out;
        // blank lines ahead of the block are passed over because `in` is still false.
        if (in && line.empty()) break;
        if (in) block.push_back(line);
    }
    return block;
}

// Follows one run through the console text, the report, the report reader and the JSON, so the
// four have to agree on the same melt.
TEST(MeltCli, CrossReportStatesTheModelAndJsonHoldsBothNetworks) {
    test::TempFolder folder;
    const test::CliRun run = Cli({"--materials", Melts.string(), "--material", "pp-cross",
                                  "--temperature", "240", "-o", "out.txt", "--json", "out.json"},
                                 folder.Path());
    // Checked first, because an exit code says nothing about a program that did not start.
    ASSERT_FALSE(run.notStarted);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Fluid: cross: eta0 = "), std::string::npos) << run.out;
    const std::string report = test::ReadFileIfAny(folder.Path() / "out.txt").value_or("");
    // eta0 shifted by Arrhenius, E = 40 kJ/mol, from 230 to 240 °C.
    const double shift = std::exp(40000.0 / 8.314462618 * (1.0 / 513.15 - 1.0 / 503.15));
    char eta0[32];
    // Six significant digits, to match the report's text exactly; the JSON check further down uses
    // the unrounded value.
    std::snprintf(eta0, sizeof eta0, "%.6g", 5000.0 * shift);
    const std::vector<std::string> expected = {
        "    Total Volumetric Flow Rate (cm3/s)      =  9.260",
        "    Viscosity Model                         =  cross",
        "    Material                                =  pp-cross",
        "    Melt Temperature (C)                    =  240",
        std::string("    Zero-Shear Viscosity (Pa.s)             =  ") + eta0,
        "    Critical Stress (Pa)                    =  30000",
        "    Flow Index                              =  0.3",
    };
    // Comparing the whole block also fixes the order of the lines and catches an extra one, which
    // searching for single lines would not.
    EXPECT_EQ(Block(report, "    Total Volumetric"), expected);
    EXPECT_EQ(report.find("Standard Viscosity"), std::string::npos);
    EXPECT_EQ(report.find("nan"), std::string::npos);
    EXPECT_EQ(report.find("inf"), std::string::npos);
    // The count includes the title line that Block matched.
    EXPECT_EQ(Block(report, "[RESULTS BEFORE").size(), 23u);
    EXPECT_EQ(Block(report, "[RESULTS AFTER").size(), 23u);
    // The viewer and the charts read it back as a report of that melt.
    const ReportReading reading = ReadReport(report);
    ASSERT_TRUE(reading.Contents) << reading.Problem;
    EXPECT_EQ(reading.Contents->Texts.at("Model"), "cross");
    EXPECT_EQ(reading.Contents->Input("CriticalStress"), 30000.0);
    EXPECT_EQ(reading.Contents->Pressure(), PressureUnit::MPa);
    ASSERT_TRUE(reading.Contents->After);
    EXPECT_EQ(reading.Contents->After->Rows.size(), 20u);

    const auto json =
        nlohmann::json::parse(test::ReadFileIfAny(folder.Path() / "out.json").value_or("null"));
    const auto& fluid = json["input"]["fluid"];
    EXPECT_EQ(fluid["model"], "cross");
    EXPECT_EQ(fluid["material"], "pp-cross");
    // The JSON has to carry the viscosity to nearly full double precision, where the report rounds
    // it.
    EXPECT_DOUBLE_EQ(fluid["parameters"]["zero_shear_viscosity"].get<double>(), 5000.0 * shift);
    EXPECT_EQ(fluid["parameters"]["critical_stress"], 30000.0);
    EXPECT_TRUE(fluid["viscosity_pa_s"].is_null());
    // Both states are networks that carry the whole flow; the end is within 1 %.
    for (const char* state : {"first_settlement", "end"}) {
        double total = 0.0;
        for (const auto& q : json[state]["segments"]["SegmentFlow"]) total += q.get<double>();
        // Segment flows must add up to the 9.260 cm3/s of the input, to one part in 1e9; this
        // holds before and after adjustment, since adjusting only shifts flow between segments.
        EXPECT_NEAR(total, 9.26, 9.26 * 1e-9) << state;
    }
    bool spreadBefore = false;
    for (const auto& d : json["first_settlement"]["segments"]["FlowDeviation"])
        spreadBefore = spreadBefore || std::fabs(d.get<double>()) > 0.01;
    // At least one segment must start more than 1 % off. Otherwise the check on the end state
    // would pass without the adjustment having done anything.
    EXPECT_TRUE(spreadBefore);
    for (const auto& d : json["end"]["segments"]["FlowDeviation"])
        EXPECT_LE(std::fabs(d.get<double>()), 0.01);
}

// With tau* far below every stress in the die a Cross melt is the power law
// K rate^(n - 1), K = tau*^(1 - n) eta0^n; the flow deviations and reduced
// pressures are scale-free, so the classic network settled to 1e-10 must show
// the same table and uniformity.
TEST(MeltCli, CrossFarAboveItsCriticalStressGivesThePowerLawsFigures) {
    test::TempFolder folder;
    const double n = 0.407;
    // Chosen so that K rate^(n - 1) gives 1372.9 at a rate of 56.8; K comes to about 15065.
    const double consistency = 1372.9 * std::pow(56.8, 1.0 - n);
    const double critical = 1e-6;
    // Solves K = tau*^(1 - n) eta0^n for eta0. With tau* at 1e-6 this is about 1e19, so the
    // zero-shear plateau lies far from the rates in the die.
    const double eta0 = std::pow(consistency / std::pow(critical, 1.0 - n), 1.0 / n);
    char entry[256];
    // 17 significant digits bring a double back unchanged, so the program reads exactly the n and
    // eta0 computed here. The fixed text and three such numbers fit in the 256 characters; a
    // longer entry would be cut off and no longer be valid JSON.
    std::snprintf(entry, sizeof entry,
                  "{\"materials\": [{\"name\": \"thin\", \"model\": \"cross\", "
                  "\"zero_shear_viscosity\": %.17g, \"critical_stress\": %.17g, "
                  "\"flow_index\": %.17g}]}\n",
                  eta0, critical, n);
    test::WriteFile(folder.Path() / "thin.json", entry);
    const test::CliRun cross =
        Cli({"--materials", "thin.json", "--material", "thin", "-o", "cross.txt"}, folder.Path());
    const test::CliRun power = Cli({"--converged", "-o", "power.txt"}, folder.Path());
    ASSERT_EQ(cross.exitCode, 0) << cross.err;
    ASSERT_EQ(power.exitCode, 0) << power.err;
    const std::string a = test::ReadFileIfAny(folder.Path() / "cross.txt").value_or("");
    const std::string b = test::ReadFileIfAny(folder.Path() / "power.txt").value_or("");
    const auto before = Block(a, "[RESULTS BEFORE");
    // Stops here if the block is missing, since two empty blocks would pass the comparison below.
    ASSERT_EQ(before.size(), 23u);
    EXPECT_EQ(before, Block(b, "[RESULTS BEFORE"));
    // Takes the third line of each block, the uniformity; the two lines before it are not
    // compared. Both blocks need at least three lines.
    EXPECT_EQ(Block(a, "    Initial Flow Rate")[2], Block(b, "    Initial Flow Rate")[2]);
}

// The die is copied in as a.dat.txt and its report is expected as a.report.txt in the output
// folder, so the test also fixes how batch names its reports.
TEST(MeltCli, BatchCalculatesEveryFileWithTheMelt) {
    test::TempFolder folder;
    test::fs::create_directories(folder.Path() / "dies");
    test::fs::copy_file(path(CORVALITH_GOLDEN_DIR) / "default.dat.txt",
                        folder.Path() / "dies" / "a.dat.txt");
    const test::CliRun run = Cli({"batch", "dies", "--out", "out", "--materials", Melts.string(),
                                  "--material", "ps-carreau"},
                                 folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string report =
        test::ReadFileIfAny(folder.Path() / "out" / "a.report.txt").value_or("");
    // The line end belongs to the search text, so a longer model name that merely starts the same
    // way would not match.
    EXPECT_NE(report.find("    Viscosity Model                         =  carreau-yasuda\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("[RESULTS AFTER ADJUSTMENT]"), std::string::npos);
}

// Without --temperature a Cross-WLF melt is taken at its reference
// temperature, and the report says so beside the WLF constants.
TEST(MeltCli, CrossWlfAtItsReferenceTemperatureStatesIt) {
    test::TempFolder folder;
    const test::CliRun run = Cli(
        {"--materials", Melts.string(), "--material", "pp-wlf", "-o", "out.txt"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string report = test::ReadFileIfAny(folder.Path() / "out.txt").value_or("");
    // eta0 = D1 exp(-A1 (T - D2) / (A2 + T - D2)) at 230 °C.
    const double above = 230.0 + 273.15 - 263.15;
    char eta0[32];
    std::snprintf(eta0, sizeof eta0, "%.6g", 3.0e12 * std::exp(-28.0 * above / (51.6 + above)));
    const std::vector<std::string> expected = {
        "    Viscosity Model                         =  cross-wlf",
        "    Material                                =  pp-wlf",
        "    Melt Temperature (C)                    =  230",
        "    WLF D1 (Pa.s)                           =  3e+12",
        "    WLF D2 (K)                              =  263.15",
        "    WLF D3 (K/Pa)                           =  0",
        "    WLF A1                                  =  28",
        "    WLF A2 (K)                              =  51.6",
        std::string("    Zero-Shear Viscosity (Pa.s)             =  ") + eta0,
        "    Critical Stress (Pa)                    =  20000",
        "    Flow Index                              =  0.25",
    };
    EXPECT_EQ(Block(report, "    Viscosity Model"), expected);
    const ReportReading reading = ReadReport(report);
    ASSERT_TRUE(reading.Contents) << reading.Problem;
    // The reader has to turn the report's "3e+12" back into the number.
    EXPECT_EQ(reading.Contents->Input("D1"), 3.0e12);
}

// A die designed for a Cross melt at a temperature, checked through the melt
// network; the JSON names the melt it was designed for.
TEST(MeltCli, DesignsForACrossMelt) {
    test::TempFolder folder;
    const test::CliRun run =
        Cli({"design", "--materials", Melts.string(), "--material", "pp-cross", "--temperature",
             "240", "--manifold", "constant-shear", "--json", "design.json"},
            folder.Path());
    ASSERT_FALSE(run.notStarted);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Fluid: cross: eta0 = "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(material pp-cross at 240 \u00b0C)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("lip adjustment still needed: none"), std::string::npos) << run.out;
    // With exceptions switched off, broken text gives a discarded value and a missing file gives
    // null. Neither is an object, so the next check stops the test before any lookup.
    const auto json = nlohmann::json::parse(
        test::ReadFileIfAny(folder.Path() / "design.json").value_or("null"), nullptr, false);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["melt"]["model"], "cross");
    EXPECT_EQ(json["melt"]["parameters"]["critical_stress"], 30000.0);
    EXPECT_TRUE(json["die"]["viscosity_gf_s_cm2"].is_null());
    // The designed geometry has to even out the flow by itself, down to rounding, which is why the
    // output above says no lip adjustment is needed.
    EXPECT_LE(json["check"]["largest_deviation"].get<double>(), 1e-12);
    EXPECT_TRUE(json["robustness"].empty());
}

// Bolts for a Cross melt: targets and sensitivity from its network, the fluid
// line naming the melt.
TEST(MeltCli, BoltsForACrossMelt) {
    test::TempFolder folder;
    const test::CliRun run =
        Cli({"bolts", "--pitch", "50", "--first", "20", "--lead", "1.5", "--sensitivity",
             "--materials", Melts.string(), "--material", "pp-cross", "--json", "bolts.json"},
            folder.Path());
    ASSERT_FALSE(run.notStarted);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // No temperature is given here, so eta0 stays at the 5000 of the 230 °C reference instead of
    // the roughly 4150 the same material has at 240 °C.
    EXPECT_NE(run.out.find("Fluid: cross: eta0 = 5000 Pa.s"), std::string::npos) << run.out;
    const auto json = nlohmann::json::parse(
        test::ReadFileIfAny(folder.Path() / "bolts.json").value_or("null"), nullptr, false);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["input"]["fluid"]["model"], "cross");
    // The command line does not ask for --converged, yet the JSON must report it as true for this
    // melt.
    EXPECT_EQ(json["input"]["converged"], true);
}

// One command that must fail. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores; args leave out the output option, which the test adds; expected
// is a part of the error text, not the whole of it.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* expected;
};

// File names are relative to the temporary folder the test fills. The same incomplete entry goes
// through the plain calculation, design and bolts, which must give the same message. In the last
// case -20 °C is 253.15 K, 10 K below D2.
const Refusal Refusals[] = {
    {"entry_without_its_key",
     {"--materials", "bad.json", "--material", "pp-x"},
     "\"critical_stress\" is missing (entry \"pp-x\")"},
    {"design_entry_without_its_key",
     {"design", "--materials", "bad.json", "--material", "pp-x"},
     "\"critical_stress\" is missing (entry \"pp-x\")"},
    {"bolts_entry_without_its_key",
     {"bolts", "--pitch", "50", "--first", "20", "--lead", "1.5", "--materials", "bad.json",
      "--material", "pp-x"},
     "\"critical_stress\" is missing (entry \"pp-x\")"},
    {"cross_wlf_below_its_t_star",
     {"--materials", "melts.json", "--material", "pp-wlf", "--temperature", "-20"},
     "--temperature: material \"pp-wlf\": -20 °C is not above its T* = D2 = 263.15 K"},
};

class MeltRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(MeltRefusal, NamesWhatIsWrongAndWritesNothing) {
    const Refusal& c = GetParam();
    test::TempFolder folder;
    test::fs::copy_file(Melts, folder.Path() / "melts.json");
    // A Cross entry complete except for critical_stress, so the refusal can only be about that
    // key.
    test::WriteFile(folder.Path() / "bad.json",
                    "{\"materials\": [\n  {\"name\": \"pp-x\", \"model\": \"cross\",\n"
                    "   \"zero_shear_viscosity\": 5000, \"flow_index\": 0.3}\n]}\n");
    std::vector<std::string> args = c.args;
    // Added to each case alike, so the last check can look for the same file whichever command
    // ran.
    args.insert(args.end(), {"-o", "out.txt"});
    const test::CliRun run = Cli(args, folder.Path());
    ASSERT_FALSE(run.notStarted);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    // A refused melt must not leave a report behind, not even an empty one.
    EXPECT_FALSE(test::fs::exists(folder.Path() / "out.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MeltRefusal, ::testing::ValuesIn(Refusals),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvalith
