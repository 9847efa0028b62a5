// Dies that would sweep forever: the iteration limit stops them with
// "Calculation does not converge !" (exit code 4), and the report keeps the
// whole sections written before.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "datafile/DataFile.h"
#include "fuzz/ReportShape.h"
#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

struct LimitCase {
    const char* name;
    std::vector<std::pair<int, std::string>> changes;  // Edit number, text
    int firstSettlementSweeps;                         // 0: the sweeps never settle
    int sections;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const LimitCase LimitCases[] = {
    // A manifold that widens from 0.2 cm to 3 cm: the reduced pressures
    // swing between two fields, some 3 % apart, and never settle.
    {"sweeps_never_settle", {{2, "0.2"}, {3, "0.7"}, {6, "0.7"}, {10, "0.2"}, {11, "3"}}, 0, 1},
    // A manifold that narrows from 1.88 cm to 0.384 cm: it settles after 14
    // sweeps, and after ten adjustments the sweeps swing again.
    {"adjustments_never_balance",
     {{2, "0.439"},
      {3, "1.1"},
      {4, "0.88"},
      {5, "8.97"},
      {6, "1.38"},
      {7, "6.71"},
      {8, "4.76"},
      {9, "3.41"},
      {10, "1.88"},
      {11, "0.384"},
      {12, "11"}},
     14,
     3},
};

class IterationLimitTable : public ::testing::TestWithParam<LimitCase> {};

TEST_P(IterationLimitTable, StopsWithItsMessage) {
    const LimitCase& c = GetParam();
    InputFields fields = DefaultInputFields('.');
    for (const auto& [edit, text] : c.changes)
        fields.Texts[static_cast<std::size_t>(edit - 1)] = text;

    // The command line: exit code, message, report.
    test::TempFolder folder;
    test::WriteFile(folder.Path() / "die.txt", DataFileText(fields));
    test::WriteFile(folder.Path() / "result.txt", "an earlier report\r\n");
    test::CliOptions options;
    options.workDir = folder.Path();
    const test::CliRun run =
        test::RunCli({"die.txt", "-o", "result.txt", "--decimal-separator", "."}, options);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "Calculation does not converge !\n");
    EXPECT_EQ(run.out, "");
    const std::string report = test::ReadFileIfAny(folder.Path() / "result.txt").value();
    EXPECT_EQ(check::WholeSections(report), c.sections);

    // The core: it was the sweep limit that ended it, with the same report.
    CalculationInput input;
    input.Fields = fields.Texts;
    ProblemData pd;
    MemoryReportStore store;
    test::RecordingMessages messages;
    const CalculationOptions limits;
    const CalculationResult result = RunCalculation(input, pd, messages, store, limits);
    EXPECT_EQ(result.Outcome, CalculationOutcome::NotConverging);
    EXPECT_EQ(result.Sweeps, limits.MaxSweeps);
    EXPECT_EQ(result.FirstSettlementSweeps, c.firstSettlementSweeps);
    EXPECT_EQ(messages.shown, std::vector<std::string>{NotConvergingMessage});
    EXPECT_EQ(store.Text(), report);
}

INSTANTIATE_TEST_SUITE_P(IterationLimit, IterationLimitTable, ::testing::ValuesIn(LimitCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvalith
