/*
 * Checks the JSON and CSV exports against the printed report of the same calculation, then the
 * extra content that converged runs and fluid options bring. The report holds rounded numbers and
 * the exports exact ones, so most comparisons go through Shows, which allows the rounding of the
 * printed field. CalculateInMemory supplies a record together with its report text, while
 * CalculateFile writes a report to a temporary file and returns the record. Records index segments
 * from 1, whereas report rows and JSON arrays start at 0, so the loops shift between the two.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ResultsTestSupport.h"
#include "cli/FileCalculation.h"
#include "cli/FluidOptions.h"
#include "cli/ResultsExport.h"
#include "report/ReportReader.h"

namespace corvalith {
namespace {

using nlohmann::json;
using testing::CalculateInMemory;
using testing::MemoryRun;

// Half a unit of the last digit that FixedPointText(value, P, D) writes: D
// decimals, or fewer when P significant digits run out first.
double Tolerance(double value, int precision, int decimals) {
    // With 5694.23, precision 7 and 2 decimals there are 4 digits before the point, min(2, 7 - 4)
    // leaves 2 decimals, and the tolerance is 0.005. For 12345.678 with precision 6 only one
    // decimal is left, so it grows to 0.05. Magnitudes below 1 count no digits before the point,
    // which also keeps zero away from log10.
    const double magnitude = std::fabs(value);
    const int digitsBeforePoint =
        magnitude >= 1.0 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
    const int shown = std::min(decimals, precision - digitsBeforePoint);
    // The last factor gives a little room for binary rounding when the exact value lies right on a
    // rounding boundary.
    return 0.5 * std::pow(10.0, -shown) * (1.0 + 1e-9);
}

// The report shows `exact` rounded to `precision` and `decimals`.
::testing::AssertionResult Shows(double shown, double exact, int precision, int decimals) {
    // The number of digits is derived from the exact value, not from the printed one, so a wrong
    // number in the report can not widen its own tolerance.
    const double tolerance = Tolerance(exact, precision, decimals);
    if (std::fabs(shown - exact) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "report shows " << shown << ", exact value " << exact << ", tolerance " << tolerance;
}

// UnitIndex 1 gives a report in MPa and 0 one in kgf/cm2. The cases mix units, separators and
// division counts so that the exports are compared with differently laid out reports.
struct ExportCase {
    const char* Name;
    int Divisions;
    int UnitIndex;
    char Separator;
};

const ExportCase ExportCases[] = {
    {"PaSecPoint", 20, 1, '.'},
    {"GfComma", 20, 0, ','},
    {"TenDivisionsPaSecComma", 10, 1, ','},
    {"HundredDivisionsGf", 100, 0, '.'},
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.Name; }

class ExportTest : public ::testing::TestWithParam<ExportCase> {
protected:
    // Calculates once per test and reads the report back. A fatal failure here keeps the test body
    // from running, which is why the tests may dereference the sections after adjustment without
    // asking again.
    void SetUp() override {
        const ExportCase& c = GetParam();
        run_ = CalculateInMemory(c.Divisions, c.UnitIndex, c.Separator);
        ASSERT_EQ(run_.Record.Result.Outcome, CalculationOutcome::Finished);
        auto reading = ReadReport(run_.Report);
        ASSERT_TRUE(reading.Contents) << reading.Problem;
        report_ = *reading.Contents;
        ASSERT_TRUE(report_.After && report_.PressureAfter);
    }
    bool InMPa() const { return GetParam().UnitIndex == 1; }
    // A pressure of the JSON (gf/cm2) in the report's unit, and its field.
    double ReportPressure(double gf) const {
        // 1000 gf/cm2 is 1 kgf/cm2, which is 0.0980665 MPa.
        return InMPa() ? gf / 1000.0 * 0.0980665 : gf / 1000.0;
    }
    int PressureDecimals() const { return InMPa() ? 3 : 2; }

    MemoryRun run_;
    ReportContents report_;
};

TEST_P(ExportTest, JsonReadsBackAsTheReportsNumbers) {
    const json j = json::parse(ResultsJson(run_.Record));
    const std::size_t n = static_cast<std::size_t>(GetParam().Divisions);
    EXPECT_EQ(j["outcome"]["status"], "finished");
    EXPECT_EQ(j["inputs"]["DivisionCount"], n);

    struct InputField {
        const char* Name;
        int Precision, Decimals;
    };
    // Each entry carries the precision and decimals of that field in the report, and these set the
    // tolerance. If the report's format changes, the numbers here must change with it, or the
    // check becomes too loose or fails. The viscosity has a different key and format in each unit.
    const InputField inputs[] = {
        {"DieLength", 6, 2},
        {"Slit1Height", 6, 3},
        {"Slit2Height", 6, 3},
        {"InitialLipHeight", 6, 3},
        {"Slit1LengthInlet", 6, 2},
        {"Slit1LengthEnd", 6, 2},
        {"Slit2LengthInlet", 6, 2},
        {"Slit2LengthEnd", 6, 2},
        {"LipLength", 6, 2},
        {"ManifoldRadiusInlet", 6, 2},
        {"ManifoldRadiusEnd", 6, 2},
        {"TotalFlowRate", 8, 3},
        {"ShearRate", 9, 2},
        {"FlowIndex", 6, 3},
        {InMPa() ? "ViscosityAsEntered" : "Viscosity", InMPa() ? 7 : 9, InMPa() ? 3 : 4},
    };
    for (const auto& f : inputs) {
        EXPECT_TRUE(Shows(*report_.Input(f.Name), j["inputs"][f.Name], f.Precision, f.Decimals))
            << f.Name;
    }

    // The members are references, so nothing is copied: report_ and j have to outlive the loop.
    // Binding to Before is valid because a finished run has written that section.
    const struct {
        const ResultTable& Table;
        const json& State;
    } tables[] = {{*report_.Before, j["first_settlement"]}, {*report_.After, j["end"]}};
    for (const auto& [table, state] : tables) {
        const json& segments = state["segments"];
        ASSERT_EQ(table.Rows.size(), n);
        // There is one node more than there are segments, since nodes are the ends of segments.
        // Row i shows the reduced pressure of node i, the inlet end of its segment, so no row
        // shows the last node.
        ASSERT_EQ(state["nodes"]["ReducedPressure"].size(), n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const ResultRow& row = table.Rows[i];
            SCOPED_TRACE("segment " + std::to_string(i + 1));
            EXPECT_TRUE(Shows(row.Position, segments["Position"][i], 10, 2));
            EXPECT_TRUE(Shows(row.ReducedPressure, state["nodes"]["ReducedPressure"][i], 13, 4));
            EXPECT_TRUE(Shows(row.FlowDeviation, segments["FlowDeviation"][i], 14, 3));
            EXPECT_TRUE(Shows(row.LipOpening, segments["LipOpening"][i], 13, 3));
            // Filled in the table after adjustment only, so the first pass of the loop skips this
            // check. The nulls expected at the end of the test cover the JSON side of that.
            if (row.RetentionTime) {
                EXPECT_TRUE(Shows(*row.RetentionTime, segments["RetentionTime"][i], 12, 2));
            }
        }
        // The JSON keeps this total in kgf/cm2 whatever the report's unit, unlike the pressures
        // per segment, which are in gf/cm2. A total of 5694.23 therefore has to appear as about
        // 558.413 in an MPa report.
        const double kgf = state["scalars"]["TotalPressureKgf"];
        EXPECT_TRUE(InMPa() ? Shows(*table.TotalPressure, 98.0665 * kgf / 1000.0, 8, 3)
                            : Shows(*table.TotalPressure, kgf, 7, 2));
    }
    EXPECT_TRUE(Shows(*report_.Before->FlowRate, j["inputs"]["TotalFlowRate"], 8, 3));
    // Uniformity is not stored in the JSON but follows from the deviation: a report that shows
    // 0.9616 needs a DeviationRms near 0.0384.
    EXPECT_TRUE(Shows(*report_.Before->Uniformity,
                      1.0 - j["first_settlement"]["scalars"]["DeviationRms"].get<double>(), 6, 4));
    EXPECT_TRUE(Shows(*report_.After->FlowRate, j["end"]["scalars"]["AdjustedFlowRate"], 8, 3));

    const struct {
        const PressureTable& Table;
        const json& State;
    } pressures[] = {{*report_.PressureBefore, j["first_settlement"]},
                     {*report_.PressureAfter, j["end"]}};
    for (const auto& [table, state] : pressures) {
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE("pressure row " + std::to_string(i + 1));
            const PressureRow& row = table.Rows[i];
            // The inlet side pressure belongs to a node and the other three to the segment, hence
            // the two JSON groups. The order must match that of the shown values below.
            const double exact[] = {state["nodes"]["InletSidePressure"][i],
                                    state["segments"]["MiddlePressure"][i],
                                    state["segments"]["Slit2EntryPressure"][i],
                                    state["segments"]["LipEntryPressure"][i]};
            const double shown[] = {row.InletSide, row.Middle, row.Slit2Entry, row.LipEntry};
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_TRUE(Shows(shown[k], ReportPressure(exact[k]), 6, PressureDecimals()));
            }
        }
    }
    // Not computed yet at the first settlement.
    EXPECT_TRUE(j["first_settlement"]["segments"]["RetentionTime"].is_null());
    EXPECT_TRUE(j["first_settlement"]["scalars"]["AdjustedFlowRate"].is_null());
}

// getline yields nothing after a final separator, so a text that ends in a line feed gives no
// extra empty line. An empty last field is lost in the same way: "a," gives one field.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, separator);) fields.push_back(field);
    return fields;
}

TEST_P(ExportTest, CsvHasOneRowPerSegmentWithTheReportsValues) {
    const std::string unit = InMPa() ? "MPa" : "kgf_cm2";
    // Nine fixed columns come first, then eight pressures and three fluid values, 20 in all. The
    // checks below address columns by number, so a column added or moved here shifts the indexes 9
    // to 16 and 17 to 19 as well.
    std::vector<std::string> expectedHeader = {"segment",
                                               "position_cm",
                                               "lip_opening_before_cm",
                                               "lip_opening_after_cm",
                                               "outflow_before_cm3_s",
                                               "outflow_after_cm3_s",
                                               "flow_deviation_before",
                                               "flow_deviation_after",
                                               "retention_time_s"};
    // The table is the outer loop: all four pressures before adjustment precede those after it,
    // the order in which the values are compared later.
    for (const char* table : {"before", "after"}) {
        for (const char* p : {"inlet_side", "middle", "slit2_entry", "lip_entry"})
            expectedHeader.push_back(std::string(p) + "_pressure_" + table + "_" + unit);
    }
    for (const char* fluid : {InMPa() ? "standard_viscosity_Pa_s" : "standard_viscosity_gf_s_cm2",
                              "standard_shear_rate_1_s", "flow_index"})
        expectedHeader.push_back(fluid);

    // Fields are split at commas and parsed with a decimal point even for the cases whose report
    // uses a decimal comma, so the CSV must not follow the report's separator.
    const auto lines = Split(ResultsCsv(run_.Record), '\n');
    const std::size_t n = static_cast<std::size_t>(GetParam().Divisions);
    ASSERT_EQ(lines.size(), n + 1);
    EXPECT_EQ(Split(lines[0], ','), expectedHeader);

    const ProblemData& before = run_.Record.FirstSettlement;
    const ProblemData& after = run_.Record.End;
    double outflowAfter = 0.0;
    for (std::size_t i = 1; i <= n; ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const auto f = Split(lines[i], ',');
        ASSERT_EQ(f.size(), expectedHeader.size());
        std::vector<double> v;
        for (const auto& text : f) v.push_back(std::stod(text));
        const ResultRow& b = report_.Before->Rows[i - 1];
        const ResultRow& a = report_.After->Rows[i - 1];
        const PressureRow& pb = report_.PressureBefore->Rows[i - 1];
        const PressureRow& pa = report_.PressureAfter->Rows[i - 1];
        EXPECT_EQ(v[0], static_cast<double>(i));
        EXPECT_TRUE(Shows(a.Position, v[1], 10, 2));
        EXPECT_TRUE(Shows(b.LipOpening, v[2], 13, 3));
        EXPECT_TRUE(Shows(a.LipOpening, v[3], 13, 3));
        // The report has no outflow per segment, so this is compared with the record itself. The
        // equality is exact, which requires the CSV to write enough digits for stod to give back
        // the same double.
        EXPECT_EQ(v[4], before.SegmentFlow[i]);
        EXPECT_EQ(v[5], after.SegmentFlow[i]);
        EXPECT_TRUE(Shows(b.FlowDeviation, v[6], 14, 3));
        EXPECT_TRUE(Shows(a.FlowDeviation, v[7], 14, 3));
        EXPECT_TRUE(Shows(*a.RetentionTime, v[8], 12, 2));
        const double shown[] = {pb.InletSide, pb.Middle, pb.Slit2Entry, pb.LipEntry,
                                pa.InletSide, pa.Middle, pa.Slit2Entry, pa.LipEntry};
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_TRUE(Shows(shown[k], v[9 + k], 6, PressureDecimals())) << expectedHeader[9 + k];
        EXPECT_EQ(v[17], 1372.9);  // the field's value in the report's own unit
        EXPECT_EQ(v[18], 56.8);
        EXPECT_EQ(v[19], 0.407);
        outflowAfter += v[5];
    }
    // The outflows of the segments together must make up the adjusted flow rate. The tolerance is
    // relative because adding up to 100 doubles rounds along the way.
    EXPECT_NEAR(outflowAfter, after.AdjustedFlowRate, 1e-9 * after.AdjustedFlowRate);
}

INSTANTIATE_TEST_SUITE_P(Dies, ExportTest, ::testing::ValuesIn(ExportCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// Without an AccuracyReport the JSON has no "converged" part; passing one adds it. The sweep
// counts show the effect of the tighter tolerance: one sweep for each settlement in the plain run,
// 70 and 58 in the converged one.
TEST(JsonAccuracy, CarriesTheConvergedSetsAndTheLargestDifferences) {
    const MemoryRun run = CalculateInMemory(20, 1, '.');
    const json plain = json::parse(ResultsJson(run.Record));
    EXPECT_FALSE(plain.contains("converged"));
    EXPECT_EQ(plain["outcome"]["sweeps_per_settlement"], json::array({1, 1}));

    const AccuracyReport accuracy =
        MeasureAccuracy(run.Record.Input, run.Record.FirstSettlement, run.Record.End);
    const json j = json::parse(ResultsJson(run.Record, &accuracy));
    const json& converged = j["converged"];
    EXPECT_EQ(converged["settlement_tolerance"], 1e-10);
    EXPECT_EQ(converged["sweeps_per_settlement"], json::array({70, 58}));
    const json& lip = converged["largest_differences"]["lip_opening_after_adjustment"];
    // Segment numbers in the JSON count from 1, so this segment is element 0 of the arrays read
    // below.
    EXPECT_EQ(lip["segment"], 1);
    EXPECT_EQ(lip["value"].get<double>(), accuracy.LipOpening.Difference);
    // The converged end set differs from the report's by exactly that much.
    const double reported = j["end"]["segments"]["LipOpening"][0].get<double>();
    const double tight = converged["end"]["segments"]["LipOpening"][0].get<double>();
    // Exact equality holds only if both lip openings pass through the JSON text without losing a
    // bit.
    EXPECT_EQ(std::fabs(reported - tight), accuracy.LipOpening.Difference);
    EXPECT_EQ(converged["first_settlement"]["segments"]["FlowDeviation"].size(), 20U);
}

// A comma or a quote makes the field quoted, and quotes inside it are doubled, so that a reader of
// the CSV gets the original text back.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(CsvField("plain"), "plain");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"0\""), "\"say \"\"0\"\"\"");
}

}  // namespace
}  // namespace corvalith

namespace corvalith {
namespace {

using testing::IgnoredMessages;

// Owns a path in the temporary folder and removes the file when the test ends, also after a fatal
// failure. The constructor creates nothing. Two objects alive in one process need different names,
// since the process id is the same for both.
class TempReport {
public:
    explicit TempReport(const char* name)
        : path_((std::filesystem::temp_directory_path() /
                 (std::string("corvalith-") + name + "-" + std::to_string(::getpid()) + ".txt"))
                    .string()) {}
    ~TempReport() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// --converged on the default die: the report's lip openings are the
// converged network's of --accuracy, and they differ from the window's.
TEST(ConvergedReport, LipOpeningsAreTheOnesAccuracyCallsConverged) {
    TempReport windowReport("window");
    TempReport convergedReport("converged");
    IgnoredMessages messages;
    const RunOutcome window = CalculateFile("", '.', windowReport.Path(), messages);
    CalculationChoices choices;
    choices.Converged = true;
    const RunOutcome converged =
        CalculateFile("", '.', convergedReport.Path(), messages, choices);
    ASSERT_EQ(window.ExitCode, 0);
    ASSERT_EQ(converged.ExitCode, 0);
    // The parentheses around the vector are needed: without them the preprocessor would take the
    // comma between 70 and 58 as the start of another macro argument.
    EXPECT_EQ(converged.Record.Result.SweepsPerSettlement, (std::vector<int>{70, 58}));

    // Measured from the window run, not from the converged one, so that its converged values come
    // from a separate calculation and can be compared with what the option produced.
    const AccuracyReport accuracy =
        MeasureAccuracy(window.Record.Input, window.Record.FirstSettlement, window.Record.End);
    const auto report = ReadReport(testing::ReadFile(convergedReport.Path()));
    ASSERT_TRUE(report.Contents) << report.Problem;
    double largestChange = 0.0;
    for (std::size_t i = 1; i <= 20; ++i) {
        // Compared without a tolerance: both ways to the converged state must give the same
        // doubles, not merely close ones.
        EXPECT_EQ(converged.Record.End.LipOpening[i], accuracy.ConvergedFinal.LipOpening[i]) << i;
        EXPECT_EQ(converged.Record.FirstSettlement.FlowDeviation[i],
                  accuracy.ConvergedFirst.FlowDeviation[i])
            << i;
        EXPECT_TRUE(Shows(report.Contents->After->Rows[i - 1].LipOpening,
                          accuracy.ConvergedFinal.LipOpening[i], 13, 3))
            << i;
        largestChange = std::max(largestChange, std::fabs(converged.Record.End.LipOpening[i] -
                                                          window.Record.End.LipOpening[i]));
    }
    // The difference that MeasureAccuracy gives must be the largest one over the 20 segments,
    // found again here from the two records.
    EXPECT_EQ(largestChange, accuracy.LipOpening.Difference);

    const json j = json::parse(ResultsJson(converged.Record));
    EXPECT_EQ(j["outcome"]["settlement_tolerance"], 1e-10);
    EXPECT_EQ(json::parse(ResultsJson(window.Record))["outcome"]["settlement_tolerance"], 0.001);
}

// The material gives the values that no option replaces: here the flow index comes from its own
// option and is listed as replaced, while the viscosity follows from the material and the
// temperature. The viscosity is known to two decimals, hence the tolerance of 0.005.
TEST(JsonFluid, TellsWhatChoseTheFluidAndItsValuesInPaSec) {
    TempReport out("fluid");
    IgnoredMessages messages;
    CalculationChoices choices;
    FluidOptionTexts texts;
    texts.Material = "ldpe-rao";
    texts.Temperature = "220";
    texts.FlowIndex = "0.4";
    choices.Fluid = SelectFluid(texts, BuiltInMaterials());
    const RunOutcome run = CalculateFile("", '.', out.Path(), messages, choices);
    ASSERT_EQ(run.ExitCode, 0);
    const json fluid = json::parse(ResultsJson(run.Record))["input"]["fluid"];
    EXPECT_EQ(fluid["chosen_by"], "material");
    EXPECT_EQ(fluid["material"], "ldpe-rao");
    EXPECT_EQ(fluid["temperature_c"], 220.0);
    EXPECT_EQ(fluid["replaced_by_options"], json::array({"flow_index"}));
    EXPECT_NEAR(fluid["viscosity_pa_s"].get<double>(), 925.03, 0.005);
    EXPECT_EQ(fluid["shear_rate_1_s"], 100.0);
    EXPECT_EQ(fluid["flow_index"], 0.4);

    // Without choices the fluid is the window's, and the material must be an explicit null. The
    // run may reuse the path because the first record is already in memory.
    const RunOutcome plain = CalculateFile("", '.', out.Path(), messages);
    const json window = json::parse(ResultsJson(plain.Record))["input"]["fluid"];
    EXPECT_EQ(window["chosen_by"], "window");
    EXPECT_EQ(window["material"], nullptr);
    EXPECT_EQ(window["viscosity_pa_s"], 1372.9);
}

}  // namespace
}  // namespace corvalith

namespace corvalith {
namespace {

// A power-law die's flow split does not depend on the consistency K =
// eta0 * rate0^(1 - n): the options that change only K leave every flow
// deviation and lip opening as they were and scale the pressure by the
// ratio of the consistencies.
TEST(FluidInvariance, ConsistencyScalesThePressureAndKeepsTheFlowSplit) {
    // Each row compares two fluids that should differ in consistency alone, with the pressure
    // ratio expected of changed over base.
    struct Row {
        const char* name;
        FluidOptionTexts base;
        FluidOptionTexts changed;
        double pressureRatio;
    };
    FluidOptionTexts window;
    FluidOptionTexts twiceViscous;
    // Twice the window's 1372.9, as 113.6 below is twice its 56.8.
    twiceViscous.Viscosity = "2745.8";
    FluidOptionTexts twiceRate;
    twiceRate.ShearRate = "113.6";
    FluidOptionTexts ldpe;
    ldpe.Material = "ldpe-rao";
    FluidOptionTexts ldpeHot = ldpe;
    ldpeHot.Temperature = "220";
    // Viscosity enters the consistency directly, so doubling it gives 2. The rate enters with the
    // power 1 - 0.407, so doubling it gives about 1.508. The hotter material follows an
    // exponential law, and 20 degrees at 0.00863 per degree give about 0.841.
    const Row rows[] = {
        {"viscosity doubled", window, twiceViscous, 2.0},
        {"standard shear rate doubled", window, twiceRate, std::pow(2.0, 1.0 - 0.407)},
        {"20 degrees hotter", ldpe, ldpeHot, std::exp(-0.00863 * 20.0)},
    };
    // All six runs write to this one path, which does no harm because the comparisons use the
    // records and not the file.
    TempReport report("invariance");
    IgnoredMessages messages;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CalculationChoices base;
        base.Fluid = SelectFluid(row.base, BuiltInMaterials());
        CalculationChoices changed;
        changed.Fluid = SelectFluid(row.changed, BuiltInMaterials());
        const RunOutcome a = CalculateFile("", '.', report.Path(), messages, base);
        const RunOutcome b = CalculateFile("", '.', report.Path(), messages, changed);
        ASSERT_EQ(a.ExitCode, 0);
        ASSERT_EQ(b.ExitCode, 0);
        EXPECT_NEAR(
            b.Record.FirstSettlement.TotalPressureKgf / a.Record.FirstSettlement.TotalPressureKgf,
            row.pressureRatio, 1e-12);
        // The deviations are taken at the first settlement and the lip openings at the end, so the
        // invariance is checked before and after the adjustment. The small tolerance leaves room
        // for rounding, as the two runs work with different numbers.
        for (std::size_t i = 1; i <= 20; ++i) {
            EXPECT_NEAR(b.Record.FirstSettlement.FlowDeviation[i],
                        a.Record.FirstSettlement.FlowDeviation[i], 1e-12)
                << i;
            EXPECT_NEAR(b.Record.End.LipOpening[i], a.Record.End.LipOpening[i], 1e-12) << i;
        }
    }
}

}  // namespace
}  // namespace corvalith
