/*
 * Pins down how numbers are turned into report text. Two tables share one row type: the first
 * drives FixedPointText, which rounds to a number of significant digits and decimals, the second
 * FormatField, which pads such a text to a column width. Both compare framed strings, so that
 * blanks count and can be seen. A randomized test then holds FixedPointText against a second
 * routine working from exact digits, at values where rounding is most likely to differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

#include "report/NumberText.h"
#include "tests/TestSupport.h"

namespace corvalith {
namespace {

// A row for either table. `precision` is the number of significant digits in the first table and
// the field width in the second.
struct TextCase {
    const char* name;
    double value;
    unsigned precision;
    unsigned decimals;
    char separator;
    const char* expected;
};

// Brackets make leading blanks visible in a failure message.
std::string Framed(const std::string& s) { return "|" + s + "|"; }

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Rounding goes by the value's 18 significant digits, halves away from zero. 1.625 is an exact tie
// and gives 1.63, but 2.675 is stored slightly below its tie and gives 2.67, and 0.15 is
// 0.149999999999999994, so one decimal gives 0.1. Digits beyond the precision become zeros:
// 12345.678 with 6 digits is 12345.70. If more integer digits are needed than the precision
// allows, the exponent form appears: 999999.7 rounds to 1000000, written 1E06.
const TextCase FixedPointCases[] = {
    {"two_decimals_padded", 0.4, 6, 2, '.', "0.40"},
    {"half_away_from_zero", 0.25, 6, 1, '.', "0.3"},
    {"negative_half_away_from_zero", -2.5, 6, 0, '.', "-3"},
    {"exact_binary_tie", 1.625, 10, 2, '.', "1.63"},
    {"below_tie_in_binary", 2.675, 6, 2, '.', "2.67"},
    {"eighteen_digit_form_decides", 0.15, 6, 1, '.', "0.1"},
    {"shear_rate", 56.8, 9, 2, '.', "56.80"},
    {"integer_no_separator", 20, 6, 0, '.', "20"},
    {"viscosity_gf", 14.0, 9, 4, '.', "14.0000"},
    {"negative_rounds_to_zero", -0.004, 6, 2, '.', "0.00"},
    {"negative_zero", -0.0, 6, 3, '.', "0.000"},
    {"zero_no_decimals", 0.0, 6, 0, '.', "0"},
    {"carry_into_new_digit", 9.999, 6, 2, '.', "10.00"},
    {"carry_in_decimals", 0.0996, 6, 3, '.', "0.100"},
    {"first_digit_dropped_rounds_up", 0.05, 6, 1, '.', "0.1"},
    {"first_digit_dropped_rounds_down", 0.04, 6, 1, '.', "0.0"},
    {"far_below_last_decimal", 1e-9, 6, 2, '.', "0.00"},
    {"leading_zero_decimals", 0.0123, 6, 4, '.', "0.0123"},
    {"precision_fills_zeros", 12345.678, 6, 2, '.', "12345.70"},
    {"six_integer_digits", 123456.7, 6, 2, '.', "123457.00"},
    {"viscosity_five_integer_digits", 12345.678, 7, 3, '.', "12345.680"},
    {"exponent_form_after_carry", 999999.7, 6, 2, '.', "1E06"},
    {"exponent_form_with_digits", 1.5e6, 6, 2, '.', "1.5E06"},
    {"exponent_form_negative", -2.5e7, 6, 3, '.', "-2.5E007"},
    {"exponent_digits_as_needed", 1.5e6, 6, 5, '.', "1.5E6"},
    {"precision_clamped_to_two", 123, 1, 0, '.', "1.2E2"},
    {"precision_clamped_to_eighteen", 0.1, 30, 20, '.', "0.100000000000000006"},
    {"infinity", Inf, 6, 2, '.', "INF"},
    {"negative_infinity", -Inf, 6, 2, '.', "-INF"},
    {"not_a_number", NaN, 6, 2, '.', "NAN"},
    {"comma_separator", 0.5, 6, 2, ',', "0,50"},
    {"comma_in_exponent_form", 1.5e6, 6, 2, ',', "1,5E06"},
    // Scaled by 10^15 this passes 2^64: once cut to 64 bits, now left to the 18 digits.
    {"many_decimals_on_a_large_value", -562949953421312.0, 18, 15, '.',
     "-562949953421312.000000000000000"},
};

class FixedPointTextTest : public testing::TestWithParam<TextCase> {};

// Every row passes its separator explicitly; the default is exercised by the randomized test
// below.
TEST_P(FixedPointTextTest, WritesExpectedText) {
    const TextCase& c = GetParam();
    EXPECT_EQ(Framed(FixedPointText(c.value, c.precision, c.decimals, c.separator)),
              Framed(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedPointTextTest, testing::ValuesIn(FixedPointCases), RowName());

// The third column is the width here. "0.50" in width 6 gets two blanks, a text wider than its
// field such as "1234.50" stays whole, and texts of one or two characters are not padded at all,
// so 5 gives "5" while 123 gives "   123".
const TextCase FieldCases[] = {
    {"half_padded", 0.5, 6, 2, '.', "  0.50"},
    {"negative_half", -0.5, 6, 2, '.', " -0.50"},
    {"integer_padded", 123, 6, 0, '.', "   123"},
    {"one_character_unaligned", 5, 6, 0, '.', "5"},
    {"two_characters_unaligned", 42, 6, 0, '.', "42"},
    {"negative_rounding_to_zero", -0.003, 6, 2, '.', "  0.00"},
    {"half_away_from_zero", 0.25, 6, 1, '.', "   0.3"},
    {"too_wide_not_cut", 1234.5, 6, 2, '.', "1234.50"},
    {"precision_zeros_second_decimal", 12345.67, 6, 2, '.', "12345.70"},
    {"million_exponent_aligned", 999999.7, 6, 2, '.', "  1E06"},
    {"comma", 0.5, 6, 2, ',', "  0,50"},
    {"width_below_three_never_pads", 0.5, 2, 1, '.', "0.5"},
    {"position_field", 0.8125, 10, 2, '.', "      0.81"},
};

class FormatFieldTest : public testing::TestWithParam<TextCase> {};

TEST_P(FormatFieldTest, AlignsAsExpected) {
    const TextCase& c = GetParam();
    // FormatField takes width and decimals before the value, unlike FixedPointText, which takes
    // the value first.
    EXPECT_EQ(Framed(FormatField(c.precision, c.decimals, c.value, c.separator)),
              Framed(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatFieldTest, testing::ValuesIn(FieldCases), RowName());

// Here one- and two-digit numbers are padded, which FormatField does not do for them.
TEST(RowNumberFieldTest, AlwaysThreeColumns) {
    EXPECT_EQ(Framed(RowNumberField(7)), "|  7|");
    EXPECT_EQ(Framed(RowNumberField(42)), "| 42|");
    EXPECT_EQ(Framed(RowNumberField(100)), "|100|");
}

}  // namespace
}  // namespace corvalith

namespace corvalith {
namespace {

// The shortcut through the shortest round-trip digits must agree with the
// rule on the 18 correctly rounded digits, above all next to half-way points.
TEST(FixedPointTextTest, ShortcutAgreesWithTheEighteenDigitRule) {
    // The fixed seed repeats the same engine sequence in every run.
    std::mt19937_64 random(20260806);
    std::uniform_int_distribution<int> exponent(-12, 16);
    std::uniform_int_distribution<long long> mantissa(1, 999999999999LL);
    std::uniform_int_distribution<int> halfDigits(1, 17);
    int checked = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        // A decimal half-way point with a random number of digits, and the
        // doubles just around it.
        std::string text = std::to_string(mantissa(random));
        // The minimum keeps resize from lengthening the string, which would fill it with null
        // characters that stod stops at.
        text.resize(static_cast<std::size_t>(std::min<int>(halfDigits(random),
                                                           static_cast<int>(text.size()))));
        // The appended 5 puts the number half-way between two shorter decimals: "123" with
        // exponent -2 becomes 1235e-2 = 12.35, midway between 12.3 and 12.4.
        text += "5e" + std::to_string(exponent(random));
        const double tie = std::stod(text);
        double value = tie;
        // Two steps towards zero, then five values upwards: the loop covers the double nearest the
        // tie and two neighbours on each side.
        for (int step = 0; step < 2; ++step) value = std::nextafter(value, 0.0);
        for (int step = 0; step < 5; ++step, value = std::nextafter(value, 1e300)) {
            // Precisions 2, 6, 10, 14 and 18, so both ends of the permitted range are included.
            for (unsigned p = 2; p <= 18; p += 4) {
                for (unsigned d : {0U, 2U, 4U, 6U, 15U}) {
                    for (double v : {value, -value}) {
                        // An ASSERT, because one disagreement is enough; it stops the test at the
                        // first value, printed with 17 digits so that it can be reproduced
                        // exactly.
                        ASSERT_EQ(FixedPointText(v, p, d),
                                  detail::FixedPointTextFromExactDigits(v, p, d))
                            << std::setprecision(17) << v << " P " << p << " D " << d;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace corvalith
