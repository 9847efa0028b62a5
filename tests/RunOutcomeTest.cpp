// One run from a data file's text, as every front end makes it: the report
// in memory byte for byte as the command line writes it, the exit code, the
// messages, and the per-segment tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "run/RunOutcome.h"
#include "tests/TestSupport.h"

namespace corvalith {
namespace {

std::string Golden(const std::string& name) {
    std::ifstream file(std::string(CORVALITH_GOLDEN_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct GoldenCase {
    const char* name;
    int exitCode;
    const char* firstMessage;  // "" for none
    bool hasReport;
};

class GoldenRun : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenRun, ReportExitCodeAndMessageAsTheCommandLine) {
    const GoldenCase& c = GetParam();
    const RunOutcome run =
        CalculateDataText(Golden(std::string(c.name) + ".dat.txt"), '.', RunOptions{});
    EXPECT_EQ(run.ExitCode, c.exitCode);
    EXPECT_EQ(run.Report, c.hasReport ? Golden(std::string(c.name) + ".report.txt") : "");
    if (*c.firstMessage == '\0') {
        EXPECT_TRUE(run.Messages.empty());
    } else {
        ASSERT_FALSE(run.Messages.empty());
        EXPECT_EQ(run.Messages.front(), c.firstMessage);
    }
    const std::size_t n = run.Record.Input.Fields[11] == "10" ? 10 : 20;
    EXPECT_EQ(run.After.LipOpening.size(), c.exitCode == ExitDone ? n : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Goldens, GoldenRun,
    testing::Values(GoldenCase{"default", 0, "", true}, GoldenCase{"default_gf", 0, "", true},
                    GoldenCase{"div10", 0, "", true},
                    GoldenCase{"lip05_partial", 2, "不正な浮動小数点数演算命令.", true},
                    GoldenCase{"q0_input_only", 2, "0 による浮動小数点数除算.", true},
                    GoldenCase{"div9_message", 1, "Number ot Division is not enough ( <10 ) !",
                               false},
                    GoldenCase{"div5_q_abc", 1, "'abc' は浮動小数点数ではありません.", false}),
    RowName());

TEST(RunOutcome, NoTextIsTheWindowsDefaults) {
    const RunOutcome run = CalculateDataText(std::nullopt, '.', RunOptions{});
    EXPECT_EQ(run.ExitCode, ExitDone);
    EXPECT_EQ(run.Report, Golden("default.report.txt"));
    EXPECT_EQ(run.PressureUnit, "MPa");
}

TEST(RunOutcome, FieldsGiveTheSameRunAsTheirDataFile) {
    InputFields fields = DefaultInputFields(',');
    fields.Texts[12] = "12,5";
    fields.UnitIndex = 0;
    const RunOutcome byText = CalculateDataText(DataFileText(fields), ',', RunOptions{});
    const RunOutcome byFields = CalculateFields(fields.Texts, 0, ',', RunOptions{});
    EXPECT_EQ(byText.ExitCode, ExitDone);
    EXPECT_EQ(byFields.Report, byText.Report);
    EXPECT_EQ(byFields.After.Outflow, byText.After.Outflow);
    EXPECT_EQ(byFields.PressureUnit, "kgf/cm2");
}

TEST(RunOutcome, TextThatIsNotADataFileNamesTheGivenName) {
    RunOptions options;
    options.DataFileName = "die.txt";
    const RunOutcome run = CalculateDataText("no equals sign\r\n", '.', options);
    EXPECT_EQ(run.ExitCode, ExitInputRefused);
    EXPECT_EQ(run.Messages, std::vector<std::string>{NotADataFileMessage("die.txt")});
    EXPECT_EQ(run.Report, "");
}

// A file store that takes the input section and then cannot be opened again:
// the report in memory holds what reached the file, and the run stops as the
// command line does.
class FirstSectionOnly final : public ReportStore {
public:
    bool WriteSection(const std::string&, std::string_view text, OpenMode mode) override {
        if (mode == OpenMode::Append) return false;
        written = text;
        return true;
    }
    std::string written;
};

TEST(RunOutcome, ReportInMemoryIsWhatReachedTheFile) {
    FirstSectionOnly file;
    const RunOutcome run = CalculateDataText(std::nullopt, '.', RunOptions{}, &file);
    EXPECT_EQ(run.ExitCode, ExitReportFailed);
    EXPECT_EQ(run.Messages, std::vector<std::string>{FileCanNotOpenMessage});
    EXPECT_FALSE(file.written.empty());
    EXPECT_EQ(run.Report, file.written);
}

TEST(RunOutcome, TablesBeforeAndAfterAdjustment) {
    const RunOutcome run = CalculateDataText(std::nullopt, '.', RunOptions{});
    ASSERT_EQ(run.Before.Position.size(), 20u);
    ASSERT_EQ(run.After.Position.size(), 20u);
    EXPECT_TRUE(run.Before.RetentionTime.empty());
    EXPECT_EQ(run.After.RetentionTime.size(), 20u);
    // The lip is opened uniformly before adjustment and shaped after it,
    // until every segment's outflow is within 1 % of the mean.
    EXPECT_EQ(run.Before.LipOpening.front(), run.Before.LipOpening.back());
    EXPECT_NE(run.After.LipOpening.front(), run.After.LipOpening.back());
    const auto largest = [](const std::vector<double>& values) {
        double m = 0.0;
        for (const double v : values) m = std::max(m, std::fabs(v));
        return m;
    };
    EXPECT_GT(largest(run.Before.FlowDeviation), 0.01);
    EXPECT_LE(largest(run.After.FlowDeviation), 0.01);
    EXPECT_DOUBLE_EQ(run.After.Position.back(), 32.5 - 32.5 / 40.0);
}

// A melt handed to the calculation by its model alone, without the
// material's entry beside it (as the workbench hands its project's melt),
// is calculated as that melt, never as the fields' power law.
TEST(RunOutcome, MeltGivenWithoutItsEntryIsNotCalculatedAsThePowerLaw) {
    RunOptions withEntry;
    withEntry.Fluid.Model = CrossMelt{1471.41, 148000.0, 0.21};
    withEntry.Fluid.Entry = CrossMelt{1471.41, 148000.0, 0.21};
    RunOptions alone;
    alone.Fluid.Model = withEntry.Fluid.Model;
    const RunOutcome entry = CalculateDataText(std::nullopt, '.', withEntry);
    const RunOutcome model = CalculateDataText(std::nullopt, '.', alone);
    const RunOutcome power = CalculateDataText(std::nullopt, '.', RunOptions{});
    ASSERT_EQ(entry.ExitCode, ExitDone);
    ASSERT_EQ(model.ExitCode, ExitDone);
    EXPECT_EQ(model.After.LipOpening, entry.After.LipOpening);
    EXPECT_EQ(model.TotalPressure, entry.TotalPressure);
    EXPECT_NE(model.TotalPressure, power.TotalPressure);
    EXPECT_NE(model.Report.find("Viscosity Model"), std::string::npos);
    // Nor does a refusal of a power-law-only option let it through.
    EXPECT_NE(MeltRefusal(alone.Fluid, MeltUse::Accuracy), "");
}

}  // namespace
}  // namespace corvalith
