// Extreme and malformed numbers in every real field, each with the rest of
// the window's default die: every one ends in the outcome the formulas give
// it, and the report holds exactly the whole sections written before.
//
// Texts the conversion rejects end the calculation before the report, as
// does a number beyond the range of a double (an overflow). Numbers that are
// read reach the arithmetic, whose first fault decides: 0 is a division by
// zero wherever it meets a logarithm or a divisor, a negative value an
// invalid operation where it meets a logarithm, 1e308 an overflow at the
// first product that leaves the range, and 1e-308 whatever its reciprocal or
// its vanishing powers cause. A few values pass: a zero slit(1) length at
// the die end, and a viscosity of -1 or 1e-308 (every pressure scales with
// it, the iteration sees only ratios).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>

#include "fuzz/ReportShape.h"
#include "solver/Errors.h"
#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

enum class Ends { Finished, NotANumber, DivisionByZero, InvalidOperation, Overflow };

std::ostream& operator<<(std::ostream& os, Ends e) {
    const char* names[] = {"finished", "not a number", "division by zero", "invalid operation",
                           "overflow"};
    return os << names[static_cast<int>(e)];
}

struct Outcome {
    Ends ends;
    int sections;  // whole sections in the report afterwards
};

constexpr Outcome Done{Ends::Finished, 5};
constexpr Outcome Rejected{Ends::NotANumber, 0};
constexpr Outcome DivZero(int sections) { return {Ends::DivisionByZero, sections}; }
constexpr Outcome Invalid(int sections) { return {Ends::InvalidOperation, sections}; }
constexpr Outcome Overflow(int sections) { return {Ends::Overflow, sections}; }

// The outcome of each extreme number in each real field, from the formulas.
struct FieldRow {
    int field;  // Edit1 to Edit16
    Outcome e308, eMinus308, zero, minusOne, minusZero;
};

const FieldRow FieldRows[] = {
    // Die length: 1e308 overflows the first manifold drop, 1e-308 the flow
    // per length; 0 divides the radius slope by zero, -1 makes the slit
    // conductances negative.
    {1, Overflow(1), Overflow(1), DivZero(1), Invalid(1), DivZero(1)},
    // Slit heights and initial lip height: tiny or zero powers are 0, and
    // the conductance sum divides by them.
    {2, Overflow(1), DivZero(1), DivZero(1), Invalid(1), DivZero(1)},
    {3, Overflow(1), DivZero(1), DivZero(1), Invalid(1), DivZero(1)},
    {4, Overflow(1), DivZero(1), DivZero(1), Invalid(1), DivZero(1)},
    // Slit lengths: a short slit at the inlet lets the die settle, but no
    // lip can then balance it; 1e308 doubles past the range (inlet) or
    // makes a conductance vanish (end).
    {5, Overflow(1), Invalid(3), Invalid(3), Invalid(1), Invalid(3)},
    {6, DivZero(1), Done, Done, Invalid(1), Done},
    {7, Overflow(1), Invalid(3), Invalid(3), Invalid(1), Invalid(3)},
    {8, DivZero(1), Invalid(3), Invalid(3), Invalid(1), Invalid(3)},
    // Lip length: 2 × 1e308 overflows, 0.24 / 2e-308 overflows its power.
    {9, Overflow(1), Overflow(1), DivZero(1), Invalid(1), DivZero(1)},
    // Manifold radii: a tiny radius at either end lets the pressure fall
    // below zero in the first sweep.
    {10, Overflow(1), Invalid(1), Invalid(1), Invalid(1), Invalid(1)},
    {11, Overflow(1), Invalid(1), Invalid(1), Invalid(1), Invalid(1)},
    // Flow rate: the pressure factor grows with it and overflows at 1e308;
    // at 1e-308 the die settles and the manifold time overflows.
    {13, Overflow(1), Overflow(3), DivZero(1), Invalid(1), DivZero(1)},
    // Viscosity (Pa.s): a zero makes the inlet pressure 0 and the starting
    // field 0 / 0.
    {14, Overflow(1), Done, Invalid(1), Done, Invalid(1)},
    // Shear rate: tiny, the pressure factor overflows.
    {15, Overflow(1), Overflow(1), DivZero(1), Invalid(1), DivZero(1)},
    // Flow index: 1 / 0; 2 × 1e308 overflows the lip exponent; 1e-308 makes
    // the slit powers vanish.
    {16, Overflow(1), DivZero(1), DivZero(1), Invalid(1), DivZero(1)},
};

// A text for a field, made from the field's default text.
struct ValueCase {
    const char* name;
    std::string (*text)(const std::string& defaultText);
    char separator;
    Outcome FieldRow::*outcome;  // from the field's row, or
    Outcome same;                // the same outcome in every field
};

std::string ReplaceAll(std::string s, char from, char to) {
    for (char& c : s) {
        if (c == from) c = to;
    }
    return s;
}

const ValueCase ValueCases[] = {
    {"1e308", [](const std::string&) { return std::string("1e308"); }, '.', &FieldRow::e308, {}},
    {"1e_minus_308",
     [](const std::string&) { return std::string("1e-308"); },
     '.',
     &FieldRow::eMinus308,
     {}},
    {"zero", [](const std::string&) { return std::string("0"); }, '.', &FieldRow::zero, {}},
    {"minus_one",
     [](const std::string&) { return std::string("-1"); },
     '.',
     &FieldRow::minusOne,
     {}},
    {"minus_zero",
     [](const std::string&) { return std::string("-0"); },
     '.',
     &FieldRow::minusZero,
     {}},
    {"inf", [](const std::string&) { return std::string("inf"); }, '.', nullptr, Rejected},
    {"nan", [](const std::string&) { return std::string("nan"); }, '.', nullptr, Rejected},
    {"hexadecimal", [](const std::string&) { return std::string("0x1A"); }, '.', nullptr, Rejected},
    {"comma_where_the_separator_is_point",
     [](const std::string& d) { return ReplaceAll(d, '.', ','); }, '.', nullptr, Rejected},
    {"point_where_the_separator_is_comma",
     [](const std::string& d) { return ReplaceAll(d, ',', '.'); }, ',', nullptr, Rejected},
    {"blank_inside", [](const std::string& d) { return d.substr(0, 1) + " " + d.substr(1); }, '.',
     nullptr, Rejected},
    {"blanks_around", [](const std::string& d) { return "  " + d + "  "; }, '.', nullptr, Done},
    {"digits_10000_beyond_a_double",
     [](const std::string&) { return "1" + std::string(9999, '0'); }, '.', nullptr, Overflow(0)},
    // The default value with zeros to 10,000 digits: the same number.
    {"digits_10000_the_default_value",
     [](const std::string& d) { return d + std::string(10000 - (d.size() - 1), '0'); }, '.',
     nullptr, Done},
};

void PrintTo(const FieldRow& r, std::ostream* os) { *os << "Edit" << r.field; }
void PrintTo(const ValueCase& v, std::ostream* os) { *os << v.name; }

using Combination = std::tuple<FieldRow, ValueCase>;

class FieldNumberTable : public ::testing::TestWithParam<Combination> {};

constexpr const char* EarlierText = "an earlier report\r\n";

// Where each field is stored; the division count is kept elsewhere.
double ProblemData::*const FieldMembers[FieldCount] = {
    &ProblemData::DieLength,         &ProblemData::Slit1Height,
    &ProblemData::Slit2Height,       &ProblemData::InitialLipHeight,
    &ProblemData::Slit1LengthInlet,  &ProblemData::Slit1LengthEnd,
    &ProblemData::Slit2LengthInlet,  &ProblemData::Slit2LengthEnd,
    &ProblemData::LipLength,         &ProblemData::ManifoldRadiusInlet,
    &ProblemData::ManifoldRadiusEnd, nullptr,
    &ProblemData::TotalFlowRate,     &ProblemData::ViscosityAsEntered,
    &ProblemData::ShearRate,         &ProblemData::FlowIndex,
};

Outcome Expected(const Combination& c) {
    const auto& [row, value] = c;
    return value.outcome != nullptr ? row.*(value.outcome) : value.same;
}

TEST_P(FieldNumberTable, ReachesTheOutcomeOfTheFormulas) {
    const auto& [row, value] = GetParam();
    const Outcome expected = Expected(GetParam());
    const auto k = static_cast<std::size_t>(row.field - 1);

    CalculationInput input;
    input.DecimalSeparator = value.separator;
    input.Fields = DefaultFieldTexts(value.separator);
    const std::string text = value.text(input.Fields[k]);
    input.Fields[k] = text;
    ProblemData pd;
    for (auto member : FieldMembers) {
        if (member != nullptr) pd.*member = -777.0;
    }
    MemoryReportStore store;
    store.WriteSection("result.txt", EarlierText, OpenMode::Create);
    test::RecordingMessages messages;

    Ends ends = Ends::Finished;
    try {
        const CalculationResult result = RunCalculation(input, pd, messages, store);
        EXPECT_EQ(result.Outcome, CalculationOutcome::Finished);
    } catch (const ConversionError& e) {
        ends = Ends::NotANumber;
        EXPECT_EQ(e.BoxText(), "'" + text + "' は浮動小数点数ではありません.");
    } catch (const ArithmeticFault& e) {
        ends = e.Kind() == FaultKind::DivisionByZero     ? Ends::DivisionByZero
               : e.Kind() == FaultKind::InvalidOperation ? Ends::InvalidOperation
                                                         : Ends::Overflow;
    }
    EXPECT_EQ(ends, expected.ends);
    EXPECT_TRUE(messages.shown.empty());

    if (expected.sections == 0) {
        EXPECT_EQ(store.Text(), EarlierText);
        // Fields before this one are stored, later ones are not read.
        for (std::size_t j = 0; j < FieldCount; ++j) {
            if (FieldMembers[j] == nullptr || j == k) continue;
            if (j < k) {
                EXPECT_NE(pd.*FieldMembers[j], -777.0) << "Edit" << j + 1 << " not stored";
            } else {
                EXPECT_EQ(pd.*FieldMembers[j], -777.0) << "Edit" << j + 1 << " read";
            }
        }
        return;
    }
    EXPECT_EQ(check::WholeSections(store.Text()), expected.sections);
    if (value.outcome == nullptr) return;
    // The input section shows the number as read: line 2 + field.
    std::string line;
    std::istringstream lines(store.Text());
    for (int i = 0; i < row.field + 2; ++i) std::getline(lines, line);
    const std::string shown = line.substr(47, line.size() - 48);
    const std::string expectedStart = text == "1e308"    ? "1E308"
                                      : text == "-1"     ? "-1"
                                      : text == "1e-308" ? "0.0"
                                                         : "0";
    EXPECT_EQ(shown.substr(0, expectedStart.size()), expectedStart) << shown;
    if (text != "-1") {
        EXPECT_EQ(shown.find('-'), std::string::npos) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(FieldNumbers, FieldNumberTable,
                         ::testing::Combine(::testing::ValuesIn(FieldRows),
                                            ::testing::ValuesIn(ValueCases)),
                         [](const auto& row) {
                             return "Edit" + std::to_string(std::get<0>(row.param).field) + "_" +
                                    std::get<1>(row.param).name;
                         });

}  // namespace
}  // namespace corvalith
