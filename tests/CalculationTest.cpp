/*
 * Runs the die calculation from start to end with a few input fields changed and checks how it
 * stops: finished, refused, halted by an arithmetic fault, unable to open its report, or out of
 * iterations. InputWith builds the input, Calculate runs it, and the CalculationRun that comes
 * back carries the outcome, messages, error text, fault and report for the checks. SectionsOf then
 * tells from the report's line count and headings how far the run got. The report file tests call
 * RunCalculation directly instead, so that they can pass in their own store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "report/ReportStore.h"
#include "tests/CalculationFixture.h"
#include "tests/TestSupport.h"

namespace corvalith {
namespace {

constexpr const char* InputHeading = "[INPUT DATA]";
constexpr const char* BeforeHeading = "[RESULTS BEFORE ADJUSTMENT]";
constexpr const char* AfterHeading = "[RESULTS AFTER ADJUSTMENT]";

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

bool Has(const std::string& text, const char* heading) {
    return text.find(heading) != std::string::npos;
}

// Sections add up in this order: Before means the input section plus the first results, Complete
// means both result sections as well.
enum class Sections { None, Input, Before, Complete };

// Which whole sections a report holds; fails on anything else.
Sections SectionsOf(const CalculationRun& run) {
    if (!run.reportExists) return Sections::None;
    // The count comes from the run itself, so the expected lengths follow whatever a case puts in
    // field 12.
    const int n = run.pd.DivisionCount;
    const int lines = LineCount(run.report);
    if (lines == 20 && Has(run.report, InputHeading) && !Has(run.report, BeforeHeading)) {
        return Sections::Input;
    }
    // Each result section grows with the division count. For n = 20 this asks for 20 + 27 + 24 =
    // 71 lines and a complete report for 42 + 80 = 122, so a section cut short fits no branch and
    // ends in the failure below.
    if (lines == 20 + (n + 7) + (n + 4) && Has(run.report, BeforeHeading) &&
        !Has(run.report, AfterHeading)) {
        return Sections::Before;
    }
    if (lines == 42 + 4 * n && Has(run.report, AfterHeading)) return Sections::Complete;
    ADD_FAILURE() << "report of " << lines << " lines is not made of whole sections:\n"
                  << run.report;
    // The failure above does not stop the test, so the caller still compares this value.
    return Sections::None;
}

// Field numbers in changes count from 1, while the Fields array counts from 0: change 14 sets
// Fields[13]. An initializer_list does not own its elements, so copies of a case stay valid only
// because the table they come from lives for the whole program.
struct RefusalCase {
    const char* name;
    std::initializer_list<std::pair<int, const char*>> changes;
    const char* message;
};

// Accepted counts run from 10 to 100. The values above 100 must be judged before any narrowing to
// a byte: 300 would wrap to 44 and pass as a valid count, and 256 would wrap to 0 and get the
// other message. In the last case two fields are bad, and the single expected message shows that
// the division text is judged first.
const RefusalCase RefusalCases[] = {
    {"nine_divisions", {{12, "9"}}, "Number ot Division is not enough ( <10 ) !"},
    {"zero_divisions", {{12, "0"}}, "Number ot Division is not enough ( <10 ) !"},
    {"negative_divisions", {{12, "-5"}}, "Number ot Division is not enough ( <10 ) !"},
    {"hundred_one_divisions", {{12, "101"}}, "Number ot Division is too much !"},
    {"byte_overflow_255", {{12, "255"}}, "Number ot Division is too much !"},
    {"byte_overflow_256", {{12, "256"}}, "Number ot Division is too much !"},
    {"three_hundred", {{12, "300"}}, "Number ot Division is too much !"},
    {"decimal_point", {{12, "20.0"}}, "Number ot Division is not proper !"},
    {"empty", {{12, ""}}, "Number ot Division is not proper !"},
    {"letters", {{12, "abc"}}, "Number ot Division is not proper !"},
    {"not_proper_before_flow_is_read",
     {{12, "x"}, {13, "abc"}},
     "Number ot Division is not proper !"},
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, ShowsItsMessageAndLeavesTheReportUntouched) {
    const RefusalCase& c = GetParam();
    const CalculationRun run = Calculate(InputWith(c.changes));
    EXPECT_EQ(run.result.Outcome, CalculationOutcome::InputRefused);
    // Comparing the whole vector also fails on a second message, not just on a wrong one.
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(run.reportExists);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, testing::ValuesIn(RefusalCases), RowName());

// Together with the last refusal case this fixes the order: the division text must be a whole
// number, then the flow must be a number, and only then is the count held against its range. Here
// 5 is too small, yet the flow error wins and no message is shown.
TEST(RefusalTest, FieldNotANumberComesBeforeTheRangeCheck) {
    const CalculationRun run = Calculate(InputWith({{12, "5"}, {13, "abc"}}));
    EXPECT_EQ(run.errorText, "'abc' は浮動小数点数ではありません.");
    EXPECT_TRUE(run.messages.empty());
    EXPECT_FALSE(run.reportExists);
}

TEST(RefusalTest, BoundaryDivisionCountsAreAccepted) {
    EXPECT_EQ(Calculate(InputWith({{12, "10"}})).result.Outcome, CalculationOutcome::Finished);
    const CalculationRun hundred = Calculate(InputWith({{12, "100"}}));
    EXPECT_EQ(hundred.result.Outcome, CalculationOutcome::Finished);
    // 42 + 4 * 100 lines, the longest report an accepted count can give.
    EXPECT_EQ(LineCount(hundred.report), 442);
    // Index 101 is one past the last segment, so at the largest count the arrays must still have
    // room for the entry at DivisionCount + 1.
    EXPECT_NE(hundred.pd.ReducedPressure[101], 0.0);
    EXPECT_NE(hundred.pd.InletSidePressure[101], 0.0);
}

struct FaultCase {
    const char* name;
    std::initializer_list<std::pair<int, const char*>> changes;
    FaultKind kind;
    Sections sections;
    const char* where;  // part of the explanation
};

// Each row pins the kind of fault and the step it arises in, so moving a calculation step can
// break a row even if the numbers stay right. A flow index of -0.5 gets through the inverse (1 /
// -0.5 = -2) and stops only at the lip exponent. Zero die length is a DivisionByZero with the
// default radii but an InvalidOperation when both radii are 1.5, the way IEEE arithmetic tells x /
// 0 from 0 / 0. Only the wide lip gets as far as the first results.
const FaultCase FaultCases[] = {
    {"zero_flow",
     {{13, "0"}},
     FaultKind::DivisionByZero,
     Sections::Input,
     "manifold pressure drop under uniform outflow of segment 1"},
    {"negative_flow",
     {{13, "-1"}},
     FaultKind::InvalidOperation,
     Sections::Input,
     "manifold pressure drop under uniform outflow of segment 1"},
    {"zero_flow_index",
     {{16, "0"}},
     FaultKind::DivisionByZero,
     Sections::Input,
     "inverse of the flow index"},
    {"flow_index_minus_half",
     {{16, "-0.5"}},
     FaultKind::DivisionByZero,
     Sections::Input,
     "lip exponent"},
    {"zero_die_length",
     {{1, "0"}},
     FaultKind::DivisionByZero,
     Sections::Input,
     "discretisation of segment 1"},
    {"zero_die_length_constant_radius",
     {{1, "0"}, {10, "1.5"}, {11, "1.5"}},
     FaultKind::InvalidOperation,
     Sections::Input,
     "discretisation of segment 1"},
    {"zero_slit_length",
     {{5, "0"}, {6, "0"}},
     FaultKind::DivisionByZero,
     Sections::Input,
     "initial conductances"},
    {"zero_viscosity",
     {{14, "0"}},
     FaultKind::InvalidOperation,
     Sections::Input,
     "starting reduced pressures"},
    {"huge_die_length", {{1, "1e308"}, {13, "1e308"}}, FaultKind::Overflow, Sections::Input, ""},
    {"narrow_manifold",
     {{10, "0.5"}, {11, "0.5"}},
     FaultKind::InvalidOperation,
     Sections::Input,
     "in sweep 1 of the pressure iteration"},
    {"wide_initial_lip",
     {{4, "0.5"}},
     FaultKind::InvalidOperation,
     Sections::Before,
     "lip adjustment of segment 1"},
};

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, StopsWithItsKindAfterTheSectionsWrittenBefore) {
    const FaultCase& c = GetParam();
    const CalculationRun run = Calculate(InputWith(c.changes));
    // Must be fatal, because the next line dereferences the optional.
    ASSERT_TRUE(run.fault.has_value()) << "outcome " << static_cast<int>(run.result.Outcome);
    EXPECT_EQ(*run.fault, c.kind) << run.faultExplanation;
    EXPECT_EQ(SectionsOf(run), c.sections);
    EXPECT_NE(run.faultExplanation.find(c.where), std::string::npos) << run.faultExplanation;
    // A fault is reported through the run's fault and explanation, not through the message sink
    // that refusals use.
    EXPECT_TRUE(run.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultTest, testing::ValuesIn(FaultCases), RowName());

TEST(FaultTest, ExplanationsSayWhatItMeansForTheDie) {
    const CalculationRun lip = Calculate(InputWith({{4, "0.5"}}));
    EXPECT_EQ(lip.errorText, "不正な浮動小数点数演算命令.");
    EXPECT_EQ(lip.faultExplanation,
              "Arose at the lip adjustment of segment 1: the two slits alone already pass less "
              "than the mean flow, so no lip opening can balance the die.");
    const CalculationRun narrow = Calculate(InputWith({{10, "0.5"}, {11, "0.5"}}));
    EXPECT_NE(narrow.faultExplanation.find("the manifold is too narrow for this flow"),
              std::string::npos);
}

// Opens succeed until the given one, counted from 1.
class FailingStore final : public ReportStore {
public:
    explicit FailingStore(int failingOpen) : failingOpen_(failingOpen) {}
    bool WriteSection(const std::string& name, std::string_view text, OpenMode mode) override {
        // The count goes up before the test, so the failed open is included. Only that one open
        // fails; later ones would succeed again, which lets opens_ reveal a calculation that
        // carried on after the failure.
        if (++opens_ == failingOpen_) return false;
        return memory_.WriteSection(name, text, mode);
    }
    int opens_ = 0;
    MemoryReportStore memory_;

private:
    int failingOpen_;
};

TEST(ReportFileTest, FileThatCannotOpenIsReportedOnceAndEndsTheCalculation) {
    // A default run must make at least five opens, otherwise the later rounds would finish instead
    // of failing.
    for (int failing = 1; failing <= 5; ++failing) {
        RecordingMessages messages;
        FailingStore store(failing);
        ProblemData pd;
        const CalculationResult result = RunCalculation(DefaultInput(), pd, messages, store);
        EXPECT_EQ(result.Outcome, CalculationOutcome::ReportNotOpened) << "open " << failing;
        EXPECT_EQ(messages.shown, std::vector<std::string>{"File can not open!"});
        // No further section is tried once an open has failed.
        EXPECT_EQ(store.opens_, failing);
    }
}

TEST(ReportFileTest, NamesThatCannotBeOpened) {
    DiskReportStore store;
    const std::string folder = testing::TempDir();
    // The last name has 300 characters, over the 255 bytes that common file systems allow for one
    // name.
    for (const std::string& name : {std::string(), folder, folder + "no-such-folder/r.txt",
                                    folder + std::string(300, 'x')}) {
        EXPECT_FALSE(store.WriteSection(name, "text", OpenMode::Create)) << "'" << name << "'";
    }
    // Append must not create a file; only Create may, so a report cannot start in the middle.
    EXPECT_FALSE(store.WriteSection(folder + "never-created.txt", "text", OpenMode::Append));
}

TEST(ReportFileTest, FailedWriteNamesTheFileAndTheReason) {
    RecordingMessages messages;
    DiskReportStore store;
    ProblemData pd;
    CalculationInput input = DefaultInput();
    // On Linux this device opens normally but fails every write for lack of space, which separates
    // a write error from an open error.
    input.ResultFileName = "/dev/full";
    try {
        RunCalculation(input, pd, messages, store);
        // Reached only if nothing was thrown.
        FAIL() << "the write to /dev/full succeeded";
    } catch (const ReportWriteError& e) {
        EXPECT_EQ(e.FileName(), "/dev/full");
        EXPECT_NE(e.Message().find("/dev/full"), std::string::npos);
        EXPECT_NE(e.Message().find("No space left on device"), std::string::npos);
    }
    // The message for a file that cannot open must not appear, since the open itself succeeded.
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ReportFileTest, SecondRunUnderTheSameNameEmptiesTheFileFirst) {
    const std::string name = testing::TempDir() + "corvalith_same_name.txt";
    RecordingMessages messages;
    DiskReportStore store;
    CalculationInput input = DefaultInput();
    input.ResultFileName = name;
    ProblemData pd;
    RunCalculation(input, pd, messages, store);
    // The first section of a run has to replace the file and the later ones append. If the first
    // one appended too, the count below would be 244 instead of 122.
    RunCalculation(input, pd, messages, store);
    // Binary mode keeps the CR LF pairs as written, on every platform.
    std::ifstream file(name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(LineCount(text.str()), 122);
    EXPECT_EQ(text.str().substr(text.str().size() - 4), "\r\n\r\n");
    std::remove(name.c_str());
}

TEST(IterationLimitTest, StopsWithItsMessageAndKeepsWholeSections) {
    CalculationOptions fewSweeps;
    // Ten sweeps are too few for the pressures to settle with these radii, so the run ends before
    // any results are written.
    fewSweeps.MaxSweeps = 10;
    const CalculationRun unsettled = Calculate(InputWith({{10, "1.0"}, {11, "1.0"}}), fewSweeps);
    EXPECT_EQ(unsettled.result.Outcome, CalculationOutcome::NotConverging);
    EXPECT_EQ(unsettled.messages, std::vector<std::string>{"Calculation does not converge !"});
    EXPECT_EQ(unsettled.result.Sweeps, 10);
    EXPECT_EQ(SectionsOf(unsettled), Sections::Input);

    CalculationOptions onePass;
    // With the default sweep limit the pressures do settle and the first results are written; then
    // the single adjustment pass runs out. The same outcome thus leaves a longer report.
    onePass.MaxAdjustmentPasses = 1;
    const CalculationRun unadjusted = Calculate(InputWith({{10, "1.0"}, {11, "1.0"}}), onePass);
    EXPECT_EQ(unadjusted.result.Outcome, CalculationOutcome::NotConverging);
    EXPECT_EQ(unadjusted.result.AdjustmentPasses, 1);
    EXPECT_EQ(SectionsOf(unadjusted), Sections::Before);
}

TEST(SeparatorTest, CommaReadsTheFieldsAndWritesTheReport) {
    CalculationInput input;
    input.Fields = DefaultFieldTexts(',');
    EXPECT_EQ(input.Fields[0], "32,5");
    EXPECT_EQ(input.Fields[13], "1372,9");
    input.DecimalSeparator = ',';
    const CalculationRun comma = Calculate(input);
    const CalculationRun point = Calculate(DefaultInput());
    ASSERT_EQ(comma.result.Outcome, CalculationOutcome::Finished) << comma.errorText;
    EXPECT_NE(comma.report.find("    Die Length (cm)                         =  32,50\r\n"),
              std::string::npos);
    EXPECT_NE(comma.report.find("  1      0,81         1,0000          -0,073          0,240  "),
              std::string::npos);
    // The expected text is built from the point report, so the two runs may differ in nothing but
    // the separator.
    std::string expected = point.report;
    // Every number's point becomes a comma; the labels keep theirs.
    for (std::size_t i = 1; i + 1 < expected.size(); ++i) {
        const bool digitBefore = std::isdigit(static_cast<unsigned char>(expected[i - 1])) != 0;
        const bool digitAfter = std::isdigit(static_cast<unsigned char>(expected[i + 1])) != 0;
        if (expected[i] == '.' && digitBefore && digitAfter) expected[i] = ',';
    }
    EXPECT_EQ(comma.report, expected);
}

TEST(UnitTest, GfUnitUsesTheTypedViscosityAndKgfPressures) {
    CalculationInput input = InputWith({{14, "14.0"}});
    input.ViscosityUnitIndex = 0;
    const CalculationRun run = Calculate(input);
    // Exact comparison is right here: with unit index 0 the typed value is used without a
    // conversion factor that could round it.
    EXPECT_EQ(run.pd.Viscosity, 14.0);
    EXPECT_EQ(run.pd.ViscosityAsEntered, 14.0);
    EXPECT_NE(run.report.find("    Standard Viscosity of Fluid (gf.s/cm2)  =  14.0000\r\n"),
              std::string::npos);
    EXPECT_NE(run.report.find(" (Pressure Distribution)                        (kgf/cm2)\r\n"),
              std::string::npos);
    EXPECT_NE(run.report.find("    Total Pressure (kgf/cm2)                   =  "),
              std::string::npos);
}

}  // namespace
}  // namespace corvalith
