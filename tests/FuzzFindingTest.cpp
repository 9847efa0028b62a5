// What the fuzz runs turned up, kept as ordinary cases. The inputs
// themselves also stay in fuzz/corpus/ (files named finding_*), which the
// fuzz_corpus tests replay through the targets' own checks.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fuzz/ReportShape.h"
#include "report/NumberText.h"
#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

struct Finding {
    const char* name;
    std::function<void()> check;
};

void PrintTo(const Finding& f, std::ostream* os) { *os << f.name; }

const Finding Findings[] = {
    // fuzz_numbers: a tiny negative value with more than 18 decimals keeps
    // its digits (rounded at the 18th significant one) but only 18 decimals
    // are written, all zeros, after its sign. With 18 decimals or fewer it
    // rounds to a zero without a sign. The target's check had assumed the
    // latter for any count of decimals.
    {"signed_zeros_beyond_18_decimals",
     [] {
         const double tiny = -5.872761767629815e-21;
         EXPECT_EQ(FixedPointText(tiny, 187, 187), "-0." + std::string(18, '0'));
         EXPECT_EQ(FixedPointText(tiny, 18, 18), "0." + std::string(18, '0'));
         EXPECT_EQ(FixedPointText(tiny, 18, 25), "-0." + std::string(18, '0'));
     }},
    // fuzz_calculation: the default die with the comma separator, flagged
    // as a hang while the machine was overloaded; it settles in two sweeps.
    {"default_die_with_comma_finishes_at_once",
     [] {
         CalculationInput input;
         input.DecimalSeparator = ',';
         input.Fields = DefaultFieldTexts(',');
         ProblemData pd;
         MemoryReportStore store;
         test::RecordingMessages messages;
         const CalculationResult result = RunCalculation(input, pd, messages, store);
         EXPECT_EQ(result.Outcome, CalculationOutcome::Finished);
         EXPECT_EQ(result.Sweeps, 2);
         EXPECT_EQ(check::WholeSections(store.Text()), 5);
     }},
};

class FuzzFindingTable : public ::testing::TestWithParam<Finding> {};

TEST_P(FuzzFindingTable, Holds) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(FuzzFindings, FuzzFindingTable, ::testing::ValuesIn(Findings),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvalith
