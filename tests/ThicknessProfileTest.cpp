#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "lip/BoltFlow.h"
#include "lip/BumpTest.h"
#include "lip/ThicknessProfile.h"
#include "solver/Accuracy.h"
#include "tests/CalculationFixture.h"

namespace corvalith {
namespace {

const ProblemData& ConvergedDefault() {
    static const ProblemData pd = [] {
        const CalculationRun report = Calculate(DefaultInput());
        return MeasureAccuracy(DefaultInput(), report.first, report.pd).ConvergedFinal;
    }();
    return pd;
}

std::string Csv(const std::vector<double>& x, const std::vector<double>& y) {
    std::string text = "position_mm,thickness_um\n";
    char line[96];
    for (std::size_t k = 0; k < x.size(); ++k) {
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", x[k], y[k]);
        text += line;
    }
    return text;
}

TEST(ThicknessProfileTest, ScannerExportsAreRead) {
    const struct {
        const char* name;
        const char* text;
    } accepted[] = {
        {"commas, header", "position_mm,thickness_um\n0,100\n10,101.5\n20,99\n"},
        {"semicolons, decimal commas, CR LF, BOM",
         "\xEF\xBB\xBFPos;Dicke\r\n0;100\r\n\r\n10;101,5\r\n20;99\r\n"},
        {"tabs, no header", "0\t100\n10\t101.5\n20\t99"},
    };
    for (const auto& c : accepted) {
        const auto points = ReadThicknessProfile(c.text);
        ASSERT_EQ(points.size(), 3u) << c.name;
        EXPECT_EQ(points[1].PositionMm, 10.0) << c.name;
        EXPECT_EQ(points[1].ThicknessUm, 101.5) << c.name;
    }
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } refused[] = {
        {"not increasing", "x,t\n0,100\n10,100\n10,101\n",
         "line 4: position 10 mm is not beyond 10 mm on line 3: positions must increase"},
        {"falling", "0,100\n10,100\n5,101\n", "line 3: position 5 mm is not beyond 10 mm"},
        {"zero thickness", "0,100\n\n10,0\n", "line 3: thickness '0' is not a positive number"},
        {"negative thickness", "0,100\n10,-2\n", "line 2: thickness '-2'"},
        {"one point", "h\n5,100\n", "line 2: the only point; a profile needs two or more"},
        {"no points", "position,thickness\n", "holds no profile points"},
        {"three fields", "0,100,7\n", "line 1: 3 fields, expected 2"},
        {"word", "0,100\nabc,100\n", "line 2: position 'abc' is not a number of mm"},
        {"infinite", "0,100\n1,inf\n", "line 2: thickness 'inf'"},
    };
    for (const auto& c : refused) {
        try {
            ReadThicknessProfile(c.text);
            ADD_FAILURE() << c.name << " was read";
        } catch (const BoltInputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// Points at the segment middles land on them one to one; a sheet narrower
// by the neck-in maps the die linearly; trimmed beads are left out; a
// full-width profile folds into the mean of its halves.
TEST(ThicknessProfileTest, TheSheetMapsOntoTheDie) {
    const ProblemData& pd = ConvergedDefault();
    const BoltSchedule schedule = ComputeBoltSchedule(pd, BoltSettings{});
    std::vector<double> bolts;
    for (const BoltRow& row : schedule.Rows) bolts.push_back(row.XMm);
    const std::vector<double>& middles = schedule.MiddleMm;
    std::vector<double> thickness;
    for (std::size_t k = 0; k < middles.size(); ++k)
        thickness.push_back(100.0 + 0.1 * static_cast<double>(k * k));

    const MappedProfile same = MapProfile(ReadThicknessProfile(Csv(middles, thickness)), SheetMap{},
                                          middles, 325.0, bolts);
    EXPECT_DOUBLE_EQ(same.SheetHalfWidthMm, 325.0);
    for (std::size_t k = 0; k < middles.size(); ++k) {
        EXPECT_NEAR(same.SheetMm[k], middles[k], 1e-12);
        EXPECT_NEAR(same.ThicknessUm[k], thickness[k], 1e-12);
    }
    double sum = 0.0;
    for (const double d : same.DeviationPercent) sum += d;
    EXPECT_NEAR(sum, 0.0, 1e-12);

    // 275 mm of sheet per side: segment k lands at x * 275 / 325; beads
    // beyond 270 mm trimmed away do not count.
    std::vector<double> y, t;
    for (int i = 0; i <= 280; ++i) {
        y.push_back(i);
        t.push_back(i > 270 ? 400.0 : 100.0 + 0.05 * i);
    }
    SheetMap necked;
    necked.NeckInMm = 50.0;
    necked.TrimMm = 5.0;
    const MappedProfile narrow =
        MapProfile(ReadThicknessProfile(Csv(y, t)), necked, middles, 325.0, bolts);
    EXPECT_DOUBLE_EQ(narrow.SheetHalfWidthMm, 275.0);
    for (std::size_t k = 0; k < middles.size(); ++k) {
        const double at = middles[k] * 275.0 / 325.0;
        EXPECT_NEAR(narrow.SheetMm[k], at, 1e-12);
        EXPECT_NEAR(narrow.ThicknessUm[k], 100.0 + 0.05 * std::min(at, 270.0), 1e-9);
    }
    SheetMap sheet;
    sheet.SheetWidthMm = 550.0;
    sheet.TrimMm = 5.0;
    EXPECT_EQ(MapProfile(ReadThicknessProfile(Csv(y, t)), sheet, middles, 325.0, bolts).ThicknessUm,
              narrow.ThicknessUm);

    // Across the sheet: the right half 1 % thicker than the left.
    std::vector<double> across, both;
    for (int i = -300; i <= 300; ++i) {
        across.push_back(1000.0 + i);  // the scanner's own origin
        const double d = std::abs(i);
        both.push_back((100.0 + 0.02 * d) * (i > 0 ? 1.01 : 1.0));
    }
    SheetMap full;
    full.FullWidth = true;
    const MappedProfile folded =
        MapProfile(ReadThicknessProfile(Csv(across, both)), full, middles, 325.0, bolts);
    EXPECT_DOUBLE_EQ(folded.SheetHalfWidthMm, 300.5);
    ASSERT_TRUE(folded.HalvesDifferPercent);
    double mean = 0.0;
    for (const double v : folded.ThicknessUm) mean += v / 20.0;
    double largest = 0.0;
    for (std::size_t k = 0; k < middles.size(); ++k) {
        const double d = std::min(folded.SheetMm[k], 300.0);
        const double base = 100.0 + 0.02 * std::max(d, 0.0);
        EXPECT_NEAR(folded.ThicknessUm[k], base * 1.005, 1e-9) << k;
        largest = std::max(largest, 0.01 * base);
    }
    EXPECT_NEAR(*folded.HalvesDifferPercent, 100.0 * largest / mean, 1e-9);
}

TEST(ThicknessProfileTest, AProfileOverTooLittleOfTheSheetIsRefused) {
    const ProblemData& pd = ConvergedDefault();
    const BoltSchedule schedule = ComputeBoltSchedule(pd, BoltSettings{});
    std::vector<double> bolts;
    for (const BoltRow& row : schedule.Rows) bolts.push_back(row.XMm);
    const struct {
        const char* name;
        std::string text;
        SheetMap map;
        const char* says;
    } refused[] = {
        // 10 to 30 mm of a 325 mm sheet: bolt 2 at 38.1 mm is not reached.
        {"over one bolt", "10,100\n20,101\n30,100\n",
         [] {
             SheetMap m;
             m.SheetWidthMm = 650.0;
             return m;
         }(),
         "line 3: the profile reaches 1 bolt"},
        {"trimmed to one point", "0,100\n300,100\n320,100\n",
         [] {
             SheetMap m;
             m.TrimMm = 31.0;  // of the span 320 + 10 mm
             return m;
         }(),
         "line 1: fewer than two points lie within the sheet's 299 mm"},
        {"trim beyond the sheet", "0,100\n300,100\n",
         [] {
             SheetMap m;
             m.TrimMm = 500.0;
             return m;
         }(),
         "--trim 500 mm leaves nothing of the 450 mm half sheet"},
        {"across the centre line", "-5,100\n0,100\n300,100\n", SheetMap{},
         "line 1: position -5 mm lies across the centre line"},
    };
    for (const auto& c : refused) {
        try {
            MapProfile(ReadThicknessProfile(c.text), c.map, schedule.MiddleMm, 325.0, bolts);
            ADD_FAILURE() << c.name << " was mapped";
        } catch (const BoltInputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// The line runs at the flat lip turned by known turns (that keep the mean
// opening; a lip opened alike everywhere leaves the profile's shape as it
// is). The network's profile there, as a scanner file, gives the turns
// back that undo them.
TEST(ThicknessProfileTest, AProfileMadeByTheNetworkFromKnownTurnsGivesThemBack) {
    const ProblemData& pd = ConvergedDefault();
    BoltSettings s;
    s.PitchMm = pd.SegmentWidth * 10.0;
    s.FirstMm = pd.Position[1] * 10.0;
    const BoltNetwork network = NetworkFor(pd, std::nullopt);
    BoltSchedule flat = ComputeBoltSchedule(pd, s);
    ASSERT_LT(PredictOutflow(flat, network, 0.0, true).LargestPercent, 1e-6);

    std::vector<double> known(20);
    for (std::size_t j = 0; j < 20; ++j) known[j] = 0.3 * std::sin(0.7 * static_cast<double>(j));
    double mean = 0.0;
    for (const double u : known) mean += u / 20.0;
    for (double& u : known) u -= mean;
    std::vector<double> line(20);
    for (std::size_t j = 0; j < 20; ++j)
        line[j] = flat.Rows[j].TargetMm + known[j] * flat.GapPerTurnMm;
    s.CurrentMm = line;
    BoltSchedule schedule = ComputeBoltSchedule(pd, s);
    const OutflowResponse there =
        ResponseAt(network, schedule, LipAtSegments(schedule, line), false);
    std::vector<double> thickness;
    for (const double d : there.DeviationPercent) thickness.push_back(150.0 * (1.0 + d / 100.0));

    std::vector<double> bolts;
    for (const BoltRow& row : schedule.Rows) bolts.push_back(row.XMm);
    const MappedProfile profile =
        MapProfile(ReadThicknessProfile(Csv(schedule.MiddleMm, thickness)), SheetMap{},
                   schedule.MiddleMm, 325.0, bolts);
    const MeasuredSchedule solved =
        ScheduleForMeasured(schedule, network, profile.DeviationPercent, {}, 0.0);
    EXPECT_GT(solved.MeasuredLargest, 1.0);
    EXPECT_LT(solved.PredictedLargest, 1e-6);
    for (std::size_t j = 0; j < 20; ++j)
        EXPECT_NEAR(schedule.Rows[j].Turns, -known[j], 1e-6) << "bolt " << j + 1;
}

}  // namespace
}  // namespace corvalith

namespace corvalith {
namespace {

// A bump made by the network: bolt 7 turned half a turn out on a lip whose
// bolts pull their neighbours by 0.3 and 0.1. Its two profiles, as scanner
// files, give that column back (its own entry 1 by the meaning of an
// advance), where the uncoupled model's column is the unit one.
TEST(BumpTestTest, ABumpMadeByTheNetworkGivesItsColumnBack) {
    const ProblemData& pd = ConvergedDefault();
    const BoltNetwork network = NetworkFor(pd, std::nullopt);
    BoltSchedule schedule = ComputeBoltSchedule(pd, BoltSettings{});
    const std::vector<double> none(13, 0.0);
    SetTurns(schedule, none, 0.0);
    const Matrix coupled = NeighbourInfluence(13, {0.3, 0.1});
    BoltSchedule truth = schedule;
    truth.Influence = coupled;
    std::vector<double> bump(13, 0.0);
    bump[6] = 0.5;
    const auto profileAt = [&](const std::vector<double>& turns) {
        const OutflowResponse at = ResponseAt(
            network, truth, LipAtSegments(truth, OpeningsAfterTurns(truth, turns)), false);
        std::vector<double> thickness;
        for (const double d : at.DeviationPercent) thickness.push_back(80.0 * (1.0 + d / 100.0));
        std::vector<double> bolts;
        for (const BoltRow& row : schedule.Rows) bolts.push_back(row.XMm);
        return MapProfile(ReadThicknessProfile(Csv(schedule.MiddleMm, thickness)), SheetMap{},
                          schedule.MiddleMm, 325.0, bolts)
            .DeviationPercent;
    };
    const std::vector<double> before = profileAt(none);
    const std::vector<double> after = profileAt(bump);
    std::vector<double> change(20);
    for (std::size_t s = 0; s < 20; ++s) change[s] = after[s] - before[s];

    const BumpColumn column = IdentifyBump(network, schedule, 7, 0.5, change);
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_NEAR(column.Measured[i], coupled[i][6], 1e-6) << "bolt " << i + 1;
        EXPECT_EQ(column.Model[i], i == 6 ? 1.0 : 0.0);
    }
    EXPECT_LT(column.LargestMiss, 1e-8);
    // The uncoupled model misses the neighbours' share of the bump.
    double modelMiss = 0.0;
    for (std::size_t s = 0; s < 20; ++s)
        modelMiss =
            std::max(modelMiss, std::fabs(column.ModelResponse[s] - column.MeasuredResponse[s]));
    EXPECT_GT(modelMiss, 0.5);

    EXPECT_THROW(IdentifyBump(network, schedule, 14, 0.5, change), BoltInputError);
    EXPECT_THROW(IdentifyBump(network, schedule, 7, 0.0, change), BoltInputError);
}

}  // namespace
}  // namespace corvalith

namespace corvalith {
namespace {

// Far beyond what the lip can give: the solve stops short of closing any
// segment and still lowers the largest deviation.
TEST(ThicknessProfileTest, AProfileBeyondTheLipsReachGivesTheNearestTurns) {
    const ProblemData& pd = ConvergedDefault();
    const BoltNetwork network = NetworkFor(pd, std::nullopt);
    BoltSchedule schedule = ComputeBoltSchedule(pd, BoltSettings{});
    std::vector<double> bolts;
    for (const BoltRow& row : schedule.Rows) bolts.push_back(row.XMm);
    const MappedProfile wild = MapProfile(ReadThicknessProfile("0,1\n100,1000\n200,1\n300,1000\n"),
                                          SheetMap{}, schedule.MiddleMm, 325.0, bolts);
    const MeasuredSchedule solved =
        ScheduleForMeasured(schedule, network, wild.DeviationPercent, {}, 1.0 / 16.0);
    EXPECT_GT(solved.MeasuredLargest, 90.0);
    EXPECT_LT(solved.PredictedLargest, solved.MeasuredLargest);
    std::vector<double> turns;
    for (const BoltRow& row : schedule.Rows) {
        EXPECT_TRUE(std::isfinite(row.Turns));
        turns.push_back(row.Turns);
    }
    for (const double h : LipAtSegments(schedule, OpeningsAfterTurns(schedule, turns)))
        EXPECT_GT(h, 0.0);
}

}  // namespace
}  // namespace corvalith
