// Die temperatures through the command line: the adiabatic limit's closed
// form from the JSON, a zones file, the refusals (naming option or file line,
// writing nothing), and the isothermal report left as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report/ReportReader.h"
#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

using test::fs::path;

// The window's fluid with ldpe-rao's exponential law.
constexpr const char* WindowMelt =
    R"({"materials": [{"name": "window-b", "viscosity": 1372.9, "shear_rate": 56.8,
        "flow_index": 0.407, "reference_temperature": 220,
        "temperature_shift": {"law": "exponential", "coefficient": 0.00863},
        "density": 800, "heat_capacity": 2500,
        "source": "the window's fluid with the law of ldpe-rao"}]})";

// Each test builds its own Die, which gets a fresh folder with the materials file already in it.
// The same folder is the working directory of the runs, so relative names in the arguments, such
// as "t.json" or "z.csv", can be read back through folder.Path().
struct Die {
    test::TempFolder folder;
    Die() { test::WriteFile(folder.Path() / "m.json", WindowMelt); }
    // Takes the arguments by value because it edits them: a leading command name is moved to the
    // front of the new list and erased from the copy. {"zones", "--material", "window-b"} thus
    // runs as zones --materials <folder>/m.json --material window-b, while a list without a
    // command simply gets the materials option in front.
    test::CliRun Run(std::vector<std::string> args) {
        // The materials option goes after a command's name.
        std::vector<std::string> all;
        // The test for an empty list must come first, since args[0] is read right after it. A
        // command that is not named here would end up behind --materials, so the tests of template
        // and design call RunCli themselves; a new command used through Run has to be added to
        // this condition.
        if (!args.empty() && (args[0] == "zones" || args[0] == "batch" || args[0] == "bolts")) {
            all.push_back(args[0]);
            args.erase(args.begin());
        }
        all.insert(all.end(), {"--materials", (folder.Path() / "m.json").string()});
        all.insert(all.end(), args.begin(), args.end());
        test::CliOptions options;
        options.workDir = folder.Path();
        return test::RunCli(all, options);
    }
};

// With insulated walls the melt warms by the pressure it has lost divided by rho c. Put into the
// exponential law, that gives p = (rho c / b) ln(1 + b p_iso / (rho c)), with p_iso the isothermal
// inlet pressure. For 5.537 MPa the term b p_iso / (rho c) is 0.02389, its log1p 0.02361, and the
// result 5.472 MPa, the figure expected further down.
TEST(ThermalCli, AdiabaticDefaultDieFollowsTheClosedForm) {
    Die die;
    // rho c = 2.0 MJ/(m3 K) from the materials entry.
    const test::CliRun run = die.Run({"--material", "window-b", "--melt-temperature", "220",
                                      "--adiabatic", "--json", "t.json", "--thermal"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A report that was not written is parsed as "{}", so the at() below throws for the absent key
    // and the test fails there instead of on a parse error.
    const auto json =
        nlohmann::json::parse(test::ReadFileIfAny(die.folder.Path() / "t.json").value_or("{}"));
    const auto& t = json.at("thermal");
    EXPECT_EQ(t.at("density_kg_m3").get<double>(), 800.0);
    EXPECT_EQ(t.at("conductivity_w_m_k").get<double>(), 0.22);  // the default
    // Both constants repeat WindowMelt: 800 × 2500 J/(m3 K) and its coefficient. A change to the
    // materials text has to be made here too.
    const double rhoC = 2.0e6, b = 0.00863;
    // The thermal object holds the same pair of pressures as its first_settlement member, so one
    // loop covers both. Each state is held against its own isothermal pressure, which lets the
    // closed form apply whatever the openings are.
    for (const auto* state : {&t.at("first_settlement"), &t}) {
        const double iso = state->at("isothermal_inlet_pressure_mpa").get<double>() * 1e6;
        const double expected = rhoC / b * std::log1p(b * iso / rhoC);
        // Dividing by the expected pressure turns the tolerance into a relative one, 1e-6 of the
        // value.
        EXPECT_NEAR(state->at("inlet_pressure_mpa").get<double>() * 1e6 / expected, 1.0, 1e-6);
    }
    // The loop compares two reported pressures with each other and would still pass if both
    // drifted together. These absolute figures, held to half a unit of the third decimal, pin them
    // down.
    EXPECT_NEAR(t.at("first_settlement").at("isothermal_inlet_pressure_mpa").get<double>(), 5.537,
                5e-4);
    EXPECT_NEAR(t.at("first_settlement").at("inlet_pressure_mpa").get<double>(), 5.472, 5e-4);
    // The whole inlet pressure is spent by the time the melt leaves, so the rise at the exit does
    // not depend on the path taken: at 2 MJ/(m3 K) each MPa gives 0.5 K. That is why one
    // temperature is expected of all 20 segments.
    const double exit = 220.0 + t.at("inlet_pressure_mpa").get<double>() * 1e6 / rhoC;
    ASSERT_EQ(t.at("segments").size(), 20u);
    for (const auto& s : t.at("segments"))
        EXPECT_NEAR(s.at("exit_temperature_c").get<double>(), exit, 1e-6);
    // first_settlement and end keep their layout.
    EXPECT_TRUE(json.at("first_settlement").at("segments").contains("FlowDeviation"));
    EXPECT_TRUE(json.at("end").at("segments").contains("LipOpening"));
    EXPECT_NE(run.out.find("Die temperatures: melt 220 °C at the inlet, walls insulated"),
              std::string::npos)
        << run.out;
    // The table shows no wall temperature where the walls are insulated.
    EXPECT_NE(run.out.find("        insulated   insulated\n"), std::string::npos) << run.out;
    // One insulated row is expected per segment. The newline in the searched text ties a match to
    // the end of a row, and ++at steps past the start of the last match, without which find would
    // return the same place forever.
    std::size_t insulatedRows = 0;
    for (std::size_t at = 0;
         (at = run.out.find("insulated   insulated\n", at)) != std::string::npos; ++at)
        ++insulatedRows;
    EXPECT_EQ(insulatedRows, 20u) << run.out;
    // The viewer and --plot read the report back.
    const ReportReading reading =
        ReadReport(test::ReadFileIfAny(die.folder.Path() / "result.txt").value_or(""));
    // Has to be an ASSERT, as Contents is dereferenced in the lines after it.
    ASSERT_TRUE(reading.Contents) << reading.Problem;
    EXPECT_EQ(reading.Contents->Texts.at("Walls"), "adiabatic");
    EXPECT_EQ(reading.Contents->Inputs.at("InletTemperature"), 220.0);
}

// With "," as the decimal separator every number of the input section takes it.
TEST(ThermalCli, CommaReportWritesTheWallTemperatureWithIt) {
    Die die;
    const test::CliRun run =
        die.Run({"--material", "window-b", "--melt-temperature", "220.5", "--wall-temperature",
                 "220.5", "--decimal-separator", ",", "--json", "t.json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json =
        nlohmann::json::parse(test::ReadFileIfAny(die.folder.Path() / "t.json").value_or("{}"));
    EXPECT_EQ(json.at("thermal").at("walls"), "uniform");
    // The separator applies to the text report; the JSON keeps a plain number, which get<double>
    // reads as 220.5.
    EXPECT_EQ(json.at("thermal").at("wall_temperature_c").get<double>(), 220.5);
    const std::string report = test::ReadFileIfAny(die.folder.Path() / "result.txt").value_or("");
    // The line end is part of the searched text, so the value must close its line: "220,50" or a
    // trailing unit would not match.
    EXPECT_NE(report.find("Die Walls                               =  220,5\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Melt Temperature at Inlet (C)           =  220,5\r\n"),
              std::string::npos);
    // ReadReport is handed the text alone and is not told the separator, so it has to cope with
    // the comma by itself.
    const ReportReading reading = ReadReport(report);
    ASSERT_TRUE(reading.Contents) << reading.Problem;
}

TEST(ThermalCli, ZonesFileSetsTheWallsAndCsvCarriesTheTemperatures) {
    Die die;
    // The file mixes what the reader has to accept: a header, a comment line, CRLF ends, and
    // commas in one row with semicolons in the next. "all" stands for both bodies, so two rows
    // make the 2 manifold and 2 lip zones expected below.
    test::WriteFile(die.folder.Path() / "z.csv",
                    "body,from_mm,to_mm,set_point_c\r\n# centre warmer\r\n"
                    "all,0,160,222\r\nall;160;325;218\r\n");
    const test::CliRun run =
        die.Run({"--material", "window-b", "--melt-temperature", "220", "--zones", "z.csv", "--csv",
                 "t.csv", "--thermal", "--json", "t.json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json =
        nlohmann::json::parse(test::ReadFileIfAny(die.folder.Path() / "t.json").value_or("{}"));
    EXPECT_EQ(json.at("thermal").at("walls"), "zones");
    // Three edges describe two zones, because the 160 mm shared by the rows is listed once.
    EXPECT_EQ(json.at("thermal").at("lip_zones").at("edges_mm"),
              nlohmann::json::array({0.0, 160.0, 325.0}));
    const std::string csv = test::ReadFileIfAny(die.folder.Path() / "t.csv").value_or("");
    // The newline after the name requires the temperature to be the last column of the header.
    EXPECT_NE(csv.find(",exit_temperature_c\n"), std::string::npos);
    EXPECT_NE(run.out.find("walls in 2 manifold and 2 lip zones"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("segment  position_cm  entry_C"), std::string::npos) << run.out;
    // Segment 20 sits under the 218 °C zones.
    EXPECT_NE(run.out.find("218.00      218.00\n"), std::string::npos) << run.out;
}

// The options are built only when an argument names one, in either form.
TEST(ThermalCli, OptionsWithTheirValueAfterAnEqualsSignAreTaken) {
    Die die;
    // With "=" the name and its value are one argument, so comparing whole arguments with
    // "--melt-temperature" would miss it.
    const test::CliRun run =
        die.Run({"--material", "window-b", "--melt-temperature=220", "--wall-temperature=225"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Die temperatures: melt 220 °C at the inlet"), std::string::npos)
        << run.out;
}

// The zones found, written as a zones file and calculated with, give the
// uniformity the zones command printed.
TEST(ThermalCli, ZonesCommandSetPointsCalculateToTheUniformityItPrints) {
    Die die;
    // The zones command writes z.csv into the die's folder, and the second run reads that very
    // file. The round trip therefore covers the written format as well as the set points.
    const test::CliRun found = die.Run({"zones", "--material", "window-b", "--melt-temperature",
                                        "220", "--zone-count", "4", "--range", "8", "-o", "z.csv"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    const std::string marker = "with these set points";
    const std::size_t at = found.out.find(marker);
    ASSERT_NE(at, std::string::npos) << found.out;
    // Cuts out the six characters that end one space before the marker: for a text like "0.9876
    // with these set points" that is "0.9876". A change in the printed width or spacing of the
    // figure has to be followed here.
    const std::string uniformity = found.out.substr(at - 7, 6);
    const test::CliRun run =
        die.Run({"--material", "window-b", "--melt-temperature", "220", "--zones", "z.csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Uniformity (1-SD, dimensionless)           =  " + uniformity),
              std::string::npos)
        << found.out << run.out;
    const std::string zones = test::ReadFileIfAny(die.folder.Path() / "z.csv").value_or("");
    EXPECT_EQ(std::count(zones.begin(), zones.end(), '\n'), 9);  // header, 4 + 4 zones
}

// A batch with the die temperatures gives each file the single run's report.
TEST(ThermalCli, BatchCalculatesEachFileWithTheDieTemperatures) {
    Die die;
    test::CliOptions options;
    options.workDir = die.folder.Path();
    // Calls RunCli directly because Run would put --materials in front of "template".
    const test::CliRun template_ = test::RunCli({"template"}, options);
    ASSERT_EQ(template_.exitCode, 0);
    test::WriteFile(die.folder.Path() / "a.txt", template_.out);
    // Both runs share this list, so they differ in nothing but batch against single file.
    const std::vector<std::string> thermal = {"--material", "window-b", "--melt-temperature", "220",
                                              "--adiabatic"};
    std::vector<std::string> batch = {"batch", "a.txt", "--out", "out"};
    batch.insert(batch.end(), thermal.begin(), thermal.end());
    const test::CliRun run = die.Run(batch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> single = {"a.txt", "-o", "single.txt"};
    single.insert(single.end(), thermal.begin(), thermal.end());
    ASSERT_EQ(die.Run(single).exitCode, 0);
    const auto report = test::ReadFileIfAny(die.folder.Path() / "out" / "a.report.txt");
    // Needed before the comparison at the end, where two absent files would be equal optionals,
    // and before report is dereferenced.
    ASSERT_TRUE(report.has_value());
    EXPECT_NE(report->find("Die Walls                               =  adiabatic"),
              std::string::npos);
    EXPECT_EQ(report, test::ReadFileIfAny(die.folder.Path() / "single.txt"));
}

TEST(ThermalCli, RefusalsNameTheirCauseAndWriteNothing) {
    // A null ZonesText means that no z.csv is written for the row. Exit is 64 for the requires and
    // excludes pairings and for --accuracy, and 1 for the other rows, whose cause lies in the
    // values, the material or the zones file.
    struct Row {
        const char* Name;
        std::vector<std::string> Args;
        const char* ZonesText;
        int Exit;
        const char* Message;
    };
    // File messages count lines from 1, and these zones texts have no header, so "z.csv:2" is the
    // second row. In the gap case that is the row starting at 120 mm, after coverage ended at 100;
    // its "all" is reported for the manifold. A file with manifold rows alone is refused too,
    // since both bodies need zones.
    const std::vector<Row> rows = {
        {"walls missing",
         {"--material", "window-b", "--melt-temperature", "220"},
         nullptr,
         1,
         "give the walls too"},
        {"no material",
         {"--melt-temperature", "220", "--adiabatic"},
         nullptr,
         1,
         "needs --material NAME"},
        {"material without a law",
         {"--material", "window", "--melt-temperature", "220", "--adiabatic"},
         nullptr,
         1,
         "has no temperature law"},
        {"two temperatures",
         {"--material", "window-b", "--temperature", "230", "--melt-temperature", "220",
          "--adiabatic"},
         nullptr,
         1,
         "--temperature: the melt is taken at --melt-temperature"},
        {"wall without melt temperature", {"--wall-temperature", "220"}, nullptr, 64, "requires"},
        {"two wall kinds",
         {"--material", "window-b", "--melt-temperature", "220", "--adiabatic",
          "--wall-temperature", "220"},
         nullptr,
         64,
         "excludes"},
        {"not a number",
         {"--material", "window-b", "--melt-temperature", "hot", "--adiabatic"},
         nullptr,
         1,
         "--melt-temperature: \"hot\" is not a number"},
        {"density zero",
         {"--material", "window-b", "--melt-temperature", "220", "--adiabatic", "--density", "0"},
         nullptr,
         1,
         "--density: must lie in"},
        {"accuracy",
         {"--material", "window-b", "--melt-temperature", "220", "--adiabatic", "--accuracy"},
         nullptr,
         64,
         "--accuracy"},
        {"zones gap",
         {"--material", "window-b", "--melt-temperature", "220", "--zones", "z.csv"},
         "all,0,100,220\nall,120,325,220\n",
         1,
         "z.csv:2: the manifold zone from 120 mm"},
        {"zones body",
         {"--material", "window-b", "--melt-temperature", "220", "--zones", "z.csv"},
         "all,0,100,220\nbody,100,325,220\n",
         1,
         "z.csv:2: the body must be"},
        {"zones lip missing",
         {"--material", "window-b", "--melt-temperature", "220", "--zones", "z.csv"},
         "manifold,0,325,220\n",
         1,
         "no zone for the lip body"},
        {"zones missing file",
         {"--material", "window-b", "--melt-temperature", "220", "--zones", "none.csv"},
         nullptr,
         1,
         "none.csv can not be opened"},
    };
    for (const Row& row : rows) {
        // A new folder for each row keeps the files of one case from deciding the checks of the
        // next.
        Die die;
        if (row.ZonesText != nullptr) test::WriteFile(die.folder.Path() / "z.csv", row.ZonesText);
        std::vector<std::string> args = row.Args;
        // Asks for a JSON file in every case; without the request its absence below would prove
        // nothing. result.txt needs no option, being the report's default name.
        args.insert(args.end(), {"--json", "t.json"});
        const test::CliRun run = die.Run(args);
        EXPECT_EQ(run.exitCode, row.Exit) << row.Name << ": " << run.err;
        EXPECT_NE(run.err.find(row.Message), std::string::npos) << row.Name << ": " << run.err;
        EXPECT_FALSE(test::fs::exists(die.folder.Path() / "result.txt")) << row.Name;
        EXPECT_FALSE(test::fs::exists(die.folder.Path() / "t.json")) << row.Name;
    }
}

// design and bolts solve the isothermal die: a die temperature given to them is
// refused by name, before anything is solved or written.
TEST(ThermalCli, DesignRefusesDieTemperatures) {
    struct Row {
        const char* Name;
        std::vector<std::string> Args;
        const char* Message;
    };
    // The message lists the offending options that were given, and a heat property alone, such as
    // --density, is enough for the refusal.
    const std::vector<Row> rows = {
        {"design with walls",
         {"design", "--melt-temperature", "220", "--wall-temperature", "220"},
         "design does not take die temperatures yet (--melt-temperature, --wall-temperature "
         "given)"},
        {"design adiabatic",
         {"design", "--melt-temperature", "220", "--adiabatic"},
         "design does not take die temperatures yet (--melt-temperature, --adiabatic given)"},
        {"design heat only",
         {"design", "--density", "800"},
         "design does not take die temperatures yet (--density given)"},
    };
    for (const Row& row : rows) {
        test::TempFolder folder;
        std::vector<std::string> args = row.Args;
        args.insert(args.end(), {"--json", "out.json"});
        // Run would put --materials ahead of "design", so the command is started directly in a
        // bare folder.
        test::CliOptions options;
        options.workDir = folder.Path();
        const test::CliRun run = test::RunCli(args, options);
        EXPECT_EQ(run.exitCode, 64) << row.Name << ": " << run.err;
        EXPECT_NE(run.err.find(row.Message), std::string::npos) << row.Name << ": " << run.err;
        // Empty output, together with the absent out.json, shows that the refusal came before any
        // result was printed or saved.
        EXPECT_TRUE(run.out.empty()) << row.Name << ": " << run.out;
        EXPECT_FALSE(test::fs::exists(folder.Path() / "out.json")) << row.Name;
    }
}

// The bolts' targets are the adjusted openings of the run with die
// temperatures, the turns set to them (run/RunBolts.h has the figures' tests).
TEST(ThermalCli, BoltsTargetTheOpeningsOfTheRunWithDieTemperatures) {
    Die die;
    // The walls are left out on purpose, so that each case below can append its own kind.
    const std::vector<std::string> bolt = {
        "bolts",  "--pitch", "25.4",       "--first",  "12.7",
        "--lead", "0.5",     "--material", "window-b", "--melt-temperature",
        "220"};
    // Copies the common arguments and appends the case's own, leaving bolt unchanged for the next
    // call.
    const auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> args = bolt;
        args.insert(args.end(), tail.begin(), tail.end());
        return args;
    };
    const test::CliRun run = die.Run(with({"--wall-temperature", "225", "--json", "b.json"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("die temperatures (melt at 220 \u00b0C, walls 225)"), std::string::npos)
        << run.out;
    const auto json =
        nlohmann::json::parse(test::ReadFileIfAny(die.folder.Path() / "b.json").value_or("{}"));
    EXPECT_EQ(json["input"]["targets"], "thermal-adjusted-openings");
    EXPECT_EQ(json["input"]["thermal"]["walls"], "225");
    EXPECT_TRUE(json["predicted"].is_null());
    // Bolts sit at 12.7 + 25.4 k mm along the 325 mm from the centre to the die end: k = 12 gives
    // 317.5 mm, k = 13 would give 342.9 mm, hence 13 bolts.
    EXPECT_EQ(json["bolts"].size(), 13U);

    // The second row spells out its arguments instead of using with(), because the common list
    // already holds --melt-temperature and the case needs it absent.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        int Code;
        const char* Says;
    } refused[] = {
        {"sensitivity", with({"--adiabatic", "--sensitivity"}), 64,
         "the sensitivity do not take die temperatures yet"},
        {"walls without the melt",
         {"bolts", "--pitch", "25.4", "--first", "12.7", "--lead", "0.5", "--wall-temperature",
          "220"},
         64,
         "--melt-temperature"},
        {"the summary's table", with({"--adiabatic", "--thermal"}), 64, "--thermal"},
    };
    // These runs can share the die of the successful run, as only the exit code and the two output
    // streams are checked; its b.json is still in the folder.
    for (const auto& row : refused) {
        const test::CliRun r = die.Run(row.Args);
        EXPECT_EQ(r.exitCode, row.Code) << row.Name << ": " << r.err;
        EXPECT_NE(r.err.find(row.Says), std::string::npos) << row.Name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << row.Name;
    }
}

}  // namespace
}  // namespace corvalith
