// Warnings that do not stop a calculation: the die's wall shear rates beyond
// what a material was measured on, temperatures outside its range or beyond
// any melt's, and fits whose viscosity rises with temperature.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

using test::fs::path;
using Json = nlohmann::json;

// The folder is the run's working directory, so tests can name files relatively, as "m.json" or
// "r.txt", and find them again in the same folder.
test::CliRun Cli(const std::vector<std::string>& args, const path& folder) {
    test::CliOptions options;
    options.workDir = folder;
    return test::RunCli(args, options);
}

// The materials differ in what there is to doubt. "pl" has a wide shear rate range and a
// temperature range of 180 to 250. "pp-narrow" and "pp-wide" share viscosity, critical stress and
// index, but only the narrow range of 1 to 1000 is left by the die's rates. "newtonian" states no
// ranges, and its huge critical stress keeps the shear-thinning term negligible.
const char* const Ranged = R"({"materials": [
  {"name": "pl", "viscosity": 1000, "shear_rate": 100, "flow_index": 0.4,
   "reference_temperature": 200, "temperature_shift": {"law": "exponential", "coefficient": 0.01},
   "shear_rate_range": [0.001, 100000], "temperature_range": [180, 250]},
  {"name": "pp-narrow", "model": "cross", "zero_shear_viscosity": 5000, "critical_stress": 30000,
   "flow_index": 0.3, "reference_temperature": 230,
   "temperature_shift": {"law": "arrhenius", "activation_energy": 40000},
   "shear_rate_range": [1, 1000], "temperature_range": [200, 260]},
  {"name": "pp-wide", "model": "cross", "zero_shear_viscosity": 5000, "critical_stress": 30000,
   "flow_index": 0.3, "shear_rate_range": [0.01, 10000]},
  {"name": "newtonian", "model": "cross", "zero_shear_viscosity": 3000, "critical_stress": 1e30,
   "flow_index": 0.3}
]})";

// Returns the texts after each "Warning: ", in printed order and without the prefix or the line
// end.
std::vector<std::string> WarningLines(const std::string& err) {
    std::vector<std::string> lines;
    const std::string prefix = "Warning: ";
    for (std::size_t at = 0; (at = err.find(prefix, at)) != std::string::npos;) {
        const std::size_t end = err.find('\n', at);
        lines.push_back(err.substr(at + prefix.size(), end - at - prefix.size()));
        // Searching on from the line end means a second "Warning: " within the same line is not
        // counted. If the last line has no newline, `end` is npos, the text is taken to its end
        // and the next search finds nothing.
        at = end;
    }
    return lines;
}

TEST(PlausibilityCli, WarnsOfEachDoubtAndOfNothingElse) {
    // Only the fixed beginning is kept, since the figures that follow depend on the calculation.
    const std::string span = "the die's wall shear rates span ";
    const std::string hot = "--temperature 520 \u00b0C lies outside 0\u2013500 \u00b0C";
    const std::string cold = "--temperature -5 \u00b0C lies outside 0\u2013500 \u00b0C";
    // Two independent limits can apply to one temperature. 260 breaks only the material's 180 to
    // 250 and gives one warning; 520 also leaves the general 0 to 500 and gives two, the general
    // one first. For "pp-narrow" at 270 the temperature warning comes before the one on shear
    // rates.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> warnings;  // the start of each, in order
    } cases[] = {
        {{}, {}},
        {{"--material", "pl"}, {}},
        {{"--material", "pl", "--temperature", "240"}, {}},
        {{"--material", "pl", "--temperature", "260"},
         {"the melt temperature 260 \u00b0C lies outside the 180\u2013250 \u00b0C material "
          "\"pl\" was measured at"}},
        {{"--material", "pl", "--temperature", "520"},
         {hot, "the melt temperature 520 \u00b0C lies outside the 180\u2013250 \u00b0C"}},
        {{"--material", "pl", "--temperature", "-5"},
         {cold, "the melt temperature -5 \u00b0C lies outside the 180\u2013250 \u00b0C"}},
        {{"--material", "pp-wide"}, {}},
        {{"--material", "pp-narrow"}, {span}},
        {{"--material", "pp-narrow", "--temperature", "270"},
         {"the melt temperature 270 \u00b0C lies outside the 200\u2013260 \u00b0C material "
          "\"pp-narrow\" was measured at",
          span}},
    };
    test::TempFolder folder;
    test::WriteFile(folder.Path() / "m.json", Ranged);
    for (const auto& c : cases) {
        // The files are the same for each case; the case's own options are appended after them.
        std::vector<std::string> args = {"--materials", "m.json", "-o",
                                         "r.txt",       "--json", "r.json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::CliRun run = Cli(args, folder.Path());
        // Each non-empty case begins with "--material" and the name, so element 1 labels the
        // failure messages.
        const std::string name = c.args.empty() ? "no material" : c.args[1];
        // A warning must not change the exit code, so 0 is required even where warnings are
        // expected.
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
        const std::vector<std::string> printed = WarningLines(run.err);
        // Must be an ASSERT: the loop below indexes both lists with the same counter and relies on
        // equal sizes.
        ASSERT_EQ(printed.size(), c.warnings.size()) << name << ":\n" << run.err;
        for (std::size_t i = 0; i < printed.size(); ++i)
            EXPECT_EQ(printed[i].rfind(c.warnings[i], 0), 0U) << name << ": " << printed[i];
        // Standard error holds the warnings and nothing more; the JSON the same texts.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                  static_cast<std::ptrdiff_t>(printed.size()))
            << run.err;
        // If the JSON file is missing, the empty text makes parse throw, which fails the test.
        const Json json = Json::parse(test::ReadFileIfAny(folder.Path() / "r.json").value_or(""));
        EXPECT_EQ(json["warnings"].get<std::vector<std::string>>(), printed) << name;
        // The span is stated in the summary whether or not it is warned of.
        EXPECT_NE(run.out.find("The die's wall shear rates span "), std::string::npos) << run.out;
        // The text report is to stay free of both the span and the warnings, which belong to the
        // summary, standard error and the JSON.
        const std::string report = test::ReadFileIfAny(folder.Path() / "r.txt").value_or("");
        EXPECT_EQ(report.find("shear rates span"), std::string::npos);
        EXPECT_EQ(report.find("lies outside"), std::string::npos);
    }
}

TEST(PlausibilityCli, BatchWarnsForEachFileByName) {
    test::TempFolder folder;
    test::WriteFile(folder.Path() / "m.json", Ranged);
    const std::string data =
        test::ReadFileIfAny(path(CORVALITH_GOLDEN_DIR) / "default.dat.txt").value_or("");
    // Without this check an unreadable golden file would show up only later, as a confusing
    // failure of the batch run.
    ASSERT_FALSE(data.empty());
    test::WriteFile(folder.Path() / "a.txt", data);
    test::WriteFile(folder.Path() / "b.txt", data);
    // Both files hold the same data, so the two warnings can differ only in the file name put in
    // front, and their order must follow the command line.
    const test::CliRun run = Cli({"batch", "a.txt", "b.txt", "--out", "out", "--materials",
                                  "m.json", "--material", "pp-narrow"},
                                 folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> printed = WarningLines(run.err);
    ASSERT_EQ(printed.size(), 2U) << run.err;
    EXPECT_EQ(printed[0].rfind("a.txt: the die's wall shear rates span ", 0), 0U) << printed[0];
    EXPECT_EQ(printed[1].rfind("b.txt: the die's wall shear rates span ", 0), 0U) << printed[1];
}

// The wall rates over every manifold piece, slit(1), slit(2) and lip, from
// the end state's flows by the closed forms of a power law of index n
// (n = 1: Newtonian).
std::pair<double, double> ClosedFormSpan(const Json& json, double n) {
    // Recomputes the span independently from the JSON output: each segment contributes four rates,
    // one for the manifold and three for slits, and the smallest and largest of all are returned.
    const Json& inputs = json["inputs"];
    const Json& end = json["end"];
    const double width = end["scalars"]["SegmentWidth"].get<double>();
    const double h1 = inputs["Slit1Height"].get<double>();
    const double h2 = inputs["Slit2Height"].get<double>();
    // Infinity and zero are starting values that the first positive rate replaces.
    double low = std::numeric_limits<double>::infinity();
    double high = 0.0;
    const auto take = [&](double rate) {
        low = std::min(low, rate);
        high = std::max(high, rate);
    };
    // The Newtonian wall rate 6 q / (w h^2) times the power-law correction (2n + 1) / (3n). For n
    // = 0.4 the factor is 1.8 / 1.2 = 1.5, for n = 1 it is 1.
    const auto slit = [&](double q, double h) {
        return (2.0 * n + 1.0) / (3.0 * n) * 6.0 * (q / width) / (h * h);
    };
    const Json& segments = end["segments"];
    for (std::size_t i = 0; i < segments["SegmentFlow"].size(); ++i) {
        const double q = segments["SegmentFlow"][i].get<double>();
        const double big = segments["MidFlow"][i].get<double>();
        const double r = segments["ManifoldRadius"][i].get<double>();
        // The pipe's counterpart: 4 Q / (pi r^3) times (3n + 1) / (4n), which is 2.2 / 1.6 = 1.375
        // for n = 0.4 and again 1 for n = 1. The flow used is MidFlow, not the segment's own
        // outflow.
        take((3.0 * n + 1.0) / (4.0 * n) * 4.0 * big / (std::numbers::pi * r * r * r));
        take(slit(q, h1));
        take(slit(q, h2));
        // The lip opening is read per segment, whereas the two slit heights are single inputs
        // valid for the whole width.
        take(slit(q, segments["LipOpening"][i].get<double>()));
    }
    return {low, high};
}

// "newtonian" is checked with n = 1 although its entry says 0.3: with a critical stress of 1e30
// the Cross term vanishes and the viscosity is constant, so the index has no effect.
TEST(PlausibilityCli, WallShearRateSpanMatchesTheClosedForms) {
    const struct {
        const char* material;
        double flowIndex;
    } cases[] = {{"pl", 0.4}, {"newtonian", 1.0}};
    test::TempFolder folder;
    test::WriteFile(folder.Path() / "m.json", Ranged);
    for (const auto& c : cases) {
        const test::CliRun run = Cli(
            {"--materials", "m.json", "--material", c.material, "-o", "r.txt", "--json", "r.json"},
            folder.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Json json = Json::parse(test::ReadFileIfAny(folder.Path() / "r.json").value_or(""));
        const auto [low, high] = ClosedFormSpan(json, c.flowIndex);
        // The tolerance is relative, scaled by the expected value, because the lowest and highest
        // rate can differ widely in size.
        EXPECT_NEAR(json["wall_shear_rates"]["low"].get<double>(), low, 1e-9 * low) << c.material;
        EXPECT_NEAR(json["wall_shear_rates"]["high"].get<double>(), high, 1e-9 * high)
            << c.material;
        // Guards against a span that has collapsed to one value, which the two comparisons above
        // could not tell from a correct one.
        EXPECT_LT(low, high);
    }
}

// Rows of eta = 2000 (rate / 50)^(0.35 - 1) that grow more viscous with
// temperature, and a Cross melt's rows alike.
std::string RisingCurve(bool cross) {
    // Eight rates per temperature at half-decade steps, from 10^-1 = 0.1 to 10^2.5, about 316 1/s.
    std::string csv;
    for (const double celsius : {200.0, 230.0}) {
        // The viscosity level at 230 is 1.5 times that at 200, the reverse of a normal melt, so a
        // fitted activation energy has to come out negative.
        const double factor = celsius == 200.0 ? 1.0 : 1.5;
        for (int k = 0; k < 8; ++k) {
            const double rate = std::pow(10.0, -1.0 + 0.5 * k);
            // In the Cross form the factor multiplies the zero-shear viscosity in both places, so
            // the critical stress stays 30000 at both temperatures. The exponent 0.7 corresponds
            // to a flow index of 0.3.
            const double eta =
                cross ? factor * 5000.0 / (1.0 + std::pow(factor * 5000.0 * rate / 30000.0, 0.7))
                      : factor * 2000.0 * std::pow(rate / 50.0, 0.35 - 1.0);
            char row[96];
            // 17 significant digits carry a double through text unchanged, so the fit sees exactly
            // the computed points.
            std::snprintf(row, sizeof row, "%.17g,%.17g,%g\n", rate, eta, celsius);
            csv += row;
        }
    }
    return csv;
}

TEST(PlausibilityCli, FitRisingWithTemperatureIsWarnedOfAndStillWritten) {
    test::TempFolder folder;
    for (const bool cross : {false, true}) {
        test::WriteFile(folder.Path() / "c.csv", RisingCurve(cross));
        std::vector<std::string> args = {"fit-fluid", "c.csv", "--name", "odd"};
        // The power-law fit runs without a --model option; only the Cross pass adds one.
        if (cross) args.insert(args.end(), {"--model", "cross"});
        const test::CliRun run = Cli(args, folder.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> printed = WarningLines(run.err);
        ASSERT_EQ(printed.size(), 1U) << run.err;
        // The match ends in a minus sign, so it also checks that the reported activation energy is
        // negative.
        EXPECT_EQ(printed[0].rfind("the fitted viscosity rises with temperature (activation "
                                   "energy -",
                                   0),
                  0U)
            << printed[0];
        // The entry reads back and calculates.
        const std::string entry = run.out.substr(run.out.find("Materials entry:\n") + 17);
        test::WriteFile(folder.Path() / "m.json", "{\"materials\": [" + entry + "]}");
        // 215 lies between the two fitted temperatures, so the calculation has to apply the rising
        // temperature shift.
        const test::CliRun calc = Cli(
            {"--materials", "m.json", "--material", "odd", "--temperature", "215", "-o", "r.txt"},
            folder.Path());
        EXPECT_EQ(calc.exitCode, 0) << calc.err;
    }
}

// The range written must come from the rows kept, not from the limits given: 0.5:200 drops 0.1,
// 0.316 and 316, and the entry has to say 1 to 100, not 0.5 to 200.
TEST(PlausibilityCli, FitWritesTheRangesOfTheRowsUsed) {
    test::TempFolder folder;
    for (const bool cross : {false, true}) {
        test::WriteFile(folder.Path() / "c.csv", RisingCurve(cross));
        // Rows at 0.1 ... 316 1/s; the range keeps 1 ... 100.
        std::vector<std::string> args = {"fit-fluid", "c.csv", "--range", "0.5:200"};
        if (cross) args.insert(args.end(), {"--model", "cross"});
        const test::CliRun run = Cli(args, folder.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string entry = run.out.substr(run.out.find("Materials entry:\n") + 17);
        const Json json = Json::parse(entry);
        ASSERT_TRUE(json.contains("shear_rate_range")) << entry;
        // Compared to within a few units in the last place, since the rates were produced by pow.
        EXPECT_DOUBLE_EQ(json["shear_rate_range"][0].get<double>(), 1.0);
        EXPECT_DOUBLE_EQ(json["shear_rate_range"][1].get<double>(), 100.0);
        // Both temperatures keep some rows inside the shear rate range, so the temperature range
        // still spans 200 to 230.
        EXPECT_EQ(json["temperature_range"], Json::parse("[200.0, 230.0]")) << entry;
    }
}

}  // namespace
}  // namespace corvalith
