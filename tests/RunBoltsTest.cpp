// The lip-bolt door of run/: a job's options as the page hands them over in
// JSON, refused with the key at fault named, and the job's own ways in (the
// fields, the texts of the files) giving the command line's schedule.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/BoltsJob.h"
#include "run/JobJson.h"
#include "run/RunBolts.h"
#include "run/RunThermal.h"
#include "solver/TextConversion.h"

namespace corvalith {
namespace {

constexpr const char* Bolts13 = R"("pitch": 25.4, "first": 12.7, "lead": 0.5)";

std::string Refusal(const std::string& json, char separator = '.') {
    try {
        BoltsOptionsFromJson(json, separator);
    } catch (const JobRefused& e) {
        return e.what();
    }
    return "accepted";
}

BoltsOutcome RunJson(const std::string& json) {
    BoltsJob job;
    job.Bolts = BoltsOptionsFromJson(json, '.');
    return RunBolts(job);
}

TEST(BoltsOptionsFromJson, NumbersAsJsonNumbersOrAsTextsReadWithTheSeparator) {
    const BoltsSettings numbers = BoltsOptionsFromJson(
        R"({"pitch": 25.4, "first": 12.7, "lead": 0.5, "transmission": 0.8, "min_turn": 0.125,
            "interpolate": "cubic", "neighbour": [0.2, 0.05], "sensitivity": true})",
        '.');
    const BoltsSettings texts = BoltsOptionsFromJson(
        R"({"pitch": "25,4", "first": "12,7", "lead": "0,5", "transmission": "0,8",
            "min_turn": "1/8", "interpolate": "cubic", "neighbour": "0.2,0.05",
            "sensitivity": true, "current": "", "trim": null})",
        ',');
    for (const BoltsSettings* o : {&numbers, &texts}) {
        EXPECT_EQ(o->Bolts.PitchMm, 25.4);
        EXPECT_EQ(o->Bolts.FirstMm, 12.7);
        EXPECT_EQ(o->Bolts.LeadMm, 0.5);
        EXPECT_EQ(o->Bolts.Transmission, 0.8);
        EXPECT_EQ(o->Bolts.MinTurn, 0.125);
        EXPECT_EQ(o->Bolts.Interpolation, LipInterpolation::MonotoneCubic);
        EXPECT_EQ(o->Neighbour, (std::vector<double>{0.2, 0.05}));
        EXPECT_EQ(o->NeighbourText, "0.2,0.05");
        EXPECT_TRUE(o->Sensitivity);
        EXPECT_FALSE(o->Current);
        EXPECT_EQ(o->Sheet.TrimMm, 0.0);
    }
    // What the command line takes when an option is left out.
    const BoltsSettings least = BoltsOptionsFromJson(std::string("{") + Bolts13 + "}", '.');
    EXPECT_EQ(least.Bolts.Transmission, 1.0);
    EXPECT_EQ(least.Bolts.MinTurn, 1.0 / 16.0);
    EXPECT_EQ(least.Bolts.Interpolation, LipInterpolation::Linear);
    EXPECT_FALSE(least.Neighbour || least.Influence || least.InfluenceMatrix || least.Measured);
}

TEST(BoltsOptionsFromJson, RefusalsNameTheKey) {
    const std::string b = Bolts13;
    const struct {
        const char* Name;
        std::string Json;
        std::string Says;
    } rows[] = {
        {"not_an_object", "[1]", "bolts: not a JSON object"},
        {"misspelt_key", "{" + b + R"(, "pich": 3})", R"(bolts: unknown key "pich")"},
        {"pitch_left_out", R"({"first": 1, "lead": 1})", "pitch: must be given"},
        {"zero_pitch", R"({"pitch": 0, "first": 1, "lead": 1})",
         "pitch: must be a positive number of mm (0 given)"},
        {"first_before_the_inlet", R"({"pitch": 1, "first": "-2", "lead": 1})",
         "first: must be a number of mm from the inlet end (0 or more) (-2 given)"},
        {"transmission_over_one", "{" + b + R"(, "transmission": 1.5})",
         "transmission: must lie in (0, 1] (1.5 given)"},
        {"lead_no_number", R"({"pitch": 1, "first": 1, "lead": "abc"})",
         R"(lead: "abc" is not a number)"},
        {"lead_beyond_a_double", R"({"pitch": 1, "first": 1, "lead": "1e999"})",
         std::string("lead: ") + BeyondDoubleRange + " (1e999 given)"},
        {"lead_as_a_list", R"({"pitch": 1, "first": 1, "lead": [1]})", "lead: must be a number"},
        {"min_turn_over_zero", "{" + b + R"(, "min_turn": "1/0"})",
         "min_turn: must be 0 or more turns (1/0 given)"},
        {"interpolation_unknown", "{" + b + R"(, "interpolate": "spline"})",
         R"(interpolate: must be "linear" or "cubic")"},
        {"neighbour_beyond_ten", "{" + b + R"(, "neighbour": [11]})",
         "neighbour: must be gap ratios R1[,R2,...] within +-10"},
        {"neighbour_text_wrong", "{" + b + R"(, "neighbour": "0.2,x"})",
         "neighbour: must be gap ratios R1[,R2,...] within +-10 (0.2,x given)"},
        {"two_couplings", "{" + b + R"(, "neighbour": [0.1], "influence": "1\n"})",
         "influence: excludes neighbour"},
        {"matrix_figure_beyond_ten", "{" + b + R"(, "influence": [[1, 12]]})",
         "influence: figures must lie within +-10"},
        {"current_as_a_number", "{" + b + R"(, "current": 5})", "current: must be the file's text"},
        {"flag_as_a_number", "{" + b + R"(, "sensitivity": 1})",
         "sensitivity: must be true or false"},
        {"trim_without_a_profile", "{" + b + R"(, "trim": 2})",
         "trim: maps a measured profile: it needs measured"},
        {"target_without_a_profile", "{" + b + R"(, "target": "0,1\n1,1\n"})",
         "target: maps a measured profile: it needs measured"},
        {"width_and_neck_in", "{" + b + R"(, "measured": "0,1\n1,1\n", "sheet_width": 600,
            "neck_in": 10})",
         "neck_in: excludes sheet_width"},
        {"classic_with_a_profile", "{" + b + R"(, "measured": "0,1\n1,1\n",
            "classic_targets": true})",
         "classic_targets: excludes measured"},
    };
    for (const auto& row : rows) EXPECT_EQ(Refusal(row.Json), row.Says) << row.Name;
}

TEST(RunBolts, FieldsAndTheDataTextOfTheSameDieGiveOneSchedule) {
    BoltsJob text;
    text.Bolts = BoltsOptionsFromJson(std::string("{") + Bolts13 + R"(, "neighbour": [0.3]})", '.');
    text.DataText = DataFileText(DefaultInputFields('.'));
    BoltsJob fields = text;
    fields.DataText.reset();
    fields.Fields = DefaultFieldTexts('.');
    fields.UnitIndex = DefaultInputFields('.').UnitIndex;
    const BoltsOutcome a = RunBolts(text);
    const BoltsOutcome b = RunBolts(fields);
    ASSERT_EQ(a.ExitCode, ExitDone) << (a.Messages.empty() ? "" : a.Messages.front());
    ASSERT_EQ(b.ExitCode, ExitDone);
    EXPECT_EQ(a.Csv, b.Csv);
    EXPECT_EQ(a.Schedule.Rows.size(), 13U);
    EXPECT_NE(a.Schedule.Condition, std::nullopt);  // the coupling was taken
}

TEST(RunBolts, FileTextsAreRefusedByTheirKeyBeforeTheCalculation) {
    const std::string b = Bolts13;
    const struct {
        const char* Name;
        std::string Json;
        std::string Starts;
    } rows[] = {
        {"current_opening_negative", "{" + b + R"(, "current": "1,-2.5\n"})", "current: line 1"},
        {"matrix_row_short", "{" + b + R"(, "influence": "1,0.2\n0.2\n"})", "influence: line 2"},
        {"profile_of_one_point", "{" + b + R"(, "measured": "0,100\n"})", "measured: "},
        {"current_for_too_few_bolts", "{" + b + R"(, "current": "1,2.5\n2,2.5\n"})", "current: "},
    };
    for (const auto& row : rows) {
        const BoltsOutcome out = RunJson(row.Json);
        EXPECT_EQ(out.ExitCode, ExitInputRefused) << row.Name;
        ASSERT_EQ(out.Messages.size(), 1U) << row.Name;
        EXPECT_EQ(out.Messages.front().rfind(row.Starts, 0), 0U)
            << row.Name << ": " << out.Messages.front();
        EXPECT_TRUE(out.Table.empty() && out.Csv.empty() && out.Json.empty()) << row.Name;
    }
}

TEST(RunBolts, CurrentOpeningsByBoltOrAsTheirFileAreOneSchedule) {
    std::string csv = "bolt,opening_mm\n";
    std::vector<double> openings;
    for (int bolt = 1; bolt <= 13; ++bolt) {
        const std::string opening = "0." + std::to_string(40 + bolt);
        openings.push_back(std::stod(opening));
        csv += std::to_string(bolt) + "," + opening + "\n";
    }
    BoltsJob file;
    file.Bolts = BoltsOptionsFromJson(std::string("{") + Bolts13 + "}", '.');
    file.Bolts.Current = BoltsFile{"current", "current", csv, ""};
    BoltsJob values = file;
    values.Bolts.Current.reset();
    values.Bolts.CurrentByBolt = openings;
    const BoltsOutcome a = RunBolts(file);
    const BoltsOutcome b = RunBolts(values);
    ASSERT_EQ(a.ExitCode, ExitDone);
    ASSERT_EQ(b.ExitCode, ExitDone);
    EXPECT_EQ(a.Csv, b.Csv);
    EXPECT_EQ(a.Schedule.Rows[12].CurrentMm, 0.53);
    values.Bolts.CurrentByBolt->pop_back();
    EXPECT_EQ(RunBolts(values).Messages,
              std::vector<std::string>{"current: 12 openings for 13 bolts"});
}

// ldpe-rao entering at 220 °C, as --material ldpe-rao --melt-temperature 220
// takes it, between `walls`.
BoltsJob ThermalJob(const DieWalls& walls, bool dissipation = true) {
    BoltsJob job;
    job.Bolts = BoltsOptionsFromJson(std::string("{") + Bolts13 + "}", '.');
    job.Options.Fluid = MeltChoiceFromJson(R"({"material": "ldpe-rao", "temperature": 220})",
                                           BuiltInMaterials(), '.');
    ThermalOptions thermal;
    thermal.Input.InletTemperature = 220.0;
    thermal.Input.Walls = walls;
    thermal.Input.Dissipation = dissipation;
    thermal.Law = *FindMaterial(BuiltInMaterials(), "ldpe-rao");
    thermal.WallsGiven = "220";
    job.Options.Thermal = thermal;
    return job;
}

double LargestTurnsApart(const std::vector<BoltRow>& rows, const std::vector<double>& turns) {
    double largest = 0.0;
    for (std::size_t j = 0; j < rows.size(); ++j)
        largest = std::max(largest, std::fabs(rows[j].Turns - turns[j]));
    return largest;
}

TEST(RunBolts, WallsAtTheMeltTemperatureGiveTheIsothermalTargets) {
    BoltsJob isothermal = ThermalJob(UniformWalls(220.0));
    isothermal.Options.Thermal.reset();
    const BoltsOutcome plain = RunBolts(isothermal);
    ASSERT_EQ(plain.ExitCode, ExitDone);
    ASSERT_TRUE(plain.Predicted.Solved);
    // Without viscous heating nothing warms the melt: the isothermal die.
    const BoltsOutcome still = RunBolts(ThermalJob(UniformWalls(220.0), false));
    ASSERT_EQ(still.ExitCode, ExitDone) << (still.Messages.empty() ? "" : still.Messages.front());
    ASSERT_EQ(still.Schedule.Rows.size(), plain.Schedule.Rows.size());
    EXPECT_LT(LargestTurnsApart(still.Schedule.Rows, plain.Predicted.TargetTurns), 1e-6);
    // Viscous heating at the walls' temperature shifts the openings by microns only.
    const BoltsOutcome heated = RunBolts(ThermalJob(UniformWalls(220.0)));
    ASSERT_EQ(heated.ExitCode, ExitDone);
    EXPECT_LT(LargestTurnsApart(heated.Schedule.Rows, plain.Predicted.TargetTurns), 0.01);
    EXPECT_EQ(heated.Targets, "thermal-adjusted-openings");
    EXPECT_FALSE(heated.Predicted.Solved);
    EXPECT_NE(heated.Table.find("no outflow is predicted"), std::string::npos);
}

TEST(RunBolts, AWarmerSegmentIsTightenedAtItsBolt) {
    const BoltsOutcome even = RunBolts(ThermalJob(UniformWalls(220.0)));
    ASSERT_EQ(even.ExitCode, ExitDone);
    const std::vector<double>& middle = even.Schedule.MiddleMm;
    const std::size_t k = middle.size() / 2;
    const double half = 0.5 * (middle[1] - middle[0]);
    const WallZones zones{{0.0, middle[k] - half, middle[k] + half, even.DieLengthMm},
                          {220.0, 221.0, 220.0}};
    DieWalls warmer;
    warmer.Manifold = zones;
    warmer.Lip = zones;
    const BoltsOutcome warm = RunBolts(ThermalJob(warmer));
    ASSERT_EQ(warm.ExitCode, ExitDone);
    std::size_t nearest = 0;
    std::vector<double> change;
    for (std::size_t j = 0; j < even.Schedule.Rows.size(); ++j) {
        const double x = even.Schedule.Rows[j].XMm;
        if (std::fabs(x - middle[k]) < std::fabs(even.Schedule.Rows[nearest].XMm - middle[k]))
            nearest = j;
        change.push_back(warm.Schedule.Rows[j].Turns - even.Schedule.Rows[j].Turns);
    }
    // The warmer melt runs thinner there: its lip closes, turned in.
    EXPECT_LT(change[nearest], 0.0);
    EXPECT_EQ(std::min_element(change.begin(), change.end()) - change.begin(),
              static_cast<std::ptrdiff_t>(nearest));
}

}  // namespace
}  // namespace corvalith
