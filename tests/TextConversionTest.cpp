/*
 * Checks the conversion of field text to real and whole numbers against tables of accepted and
 * refused texts. Each table row becomes one test: the real converter returns a double or throws
 * ConversionError for text that is no number, while the integer converter returns an empty
 * optional. Separate tests cover a very long fraction and a value beyond the range of a double,
 * which raises ArithmeticFault instead.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "solver/Errors.h"
#include "solver/TextConversion.h"
#include "tests/TestSupport.h"

namespace corvalith {
namespace {

struct RealCase {
    const char* name;
    std::string text;
    char separator;
    std::optional<double> expected;  // nothing: not a number
};

// The names end up in the test names, so keep them unique and made of letters, digits and
// underscores.
const RealCase RealCases[] = {
    {"plain", "32.5", '.', 32.5},
    {"surrounding_blanks", "  0.40 ", '.', 0.40},
    {"sign_and_exponent", "-1.5E+3", '.', -1500.0},
    {"lower_case_exponent", "2e-3", '.', 0.002},
    {"leading_plus", "+7", '.', 7.0},
    {"no_integer_digits", ".5", '.', 0.5},
    {"no_decimal_digits", "5.", '.', 5.0},
    {"comma_separator", "1372,9", ',', 1372.9},
    {"tiny_underflows_quietly", "1e-400", '.', 0.0},
    {"smallest_normal_region", "1e-308", '.', 1e-308},
    {"largest_region", "1e308", '.', 1e308},
    {"empty", "", '.', std::nullopt},
    {"blank", "   ", '.', std::nullopt},
    {"letters", "abc", '.', std::nullopt},
    {"point_with_comma_separator", "1.5", ',', std::nullopt},
    {"comma_with_point_separator", "1,5", '.', std::nullopt},
    {"blank_inside", "1 5", '.', std::nullopt},
    {"exponent_without_digits", "1e", '.', std::nullopt},
    {"separator_alone", ".", '.', std::nullopt},
    {"infinity_word", "inf", '.', std::nullopt},
    {"nan_word", "nan", '.', std::nullopt},
    {"hexadecimal", "0x1A", '.', std::nullopt},
    {"tab_before", "\t5", '.', std::nullopt},
    {"two_signs", "--5", '.', std::nullopt},
};

class TextToRealTest : public testing::TestWithParam<RealCase> {};

TEST_P(TextToRealTest, ConvertsOrRefuses) {
    const RealCase& c = GetParam();
    if (c.expected) {
        // Compared exactly, without a tolerance: "2e-3" must round to the same double as the
        // literal 0.002.
        EXPECT_EQ(TextToReal(c.text, c.separator), *c.expected);
    } else {
        try {
            TextToReal(c.text, c.separator);
            FAIL() << "accepted '" << c.text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.BoxText(), "'" + c.text + "' は浮動小数点数ではありません.");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToRealTest, testing::ValuesIn(RealCases), RowName());

TEST(TextToRealTest, ManyDigitsAreRoundedCorrectly) {
    // Ten thousand threes differ from 1/3 by far less than half the spacing of doubles there, so
    // the nearest double is the one 1.0 / 3.0 gives.
    const std::string digits = "0." + std::string(10000, '3');
    EXPECT_EQ(TextToReal(digits, '.'), 1.0 / 3.0);
}

TEST(TextToRealTest, BeyondDoubleRangeIsAnOverflow) {
    try {
        TextToReal("1e400", '.');
        FAIL();
    } catch (const ArithmeticFault& e) {
        EXPECT_EQ(e.Kind(), FaultKind::Overflow);
    }
}

struct IntegerCase {
    const char* name;
    const char* text;
    std::optional<int> expected;
};

// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so
// negating it would give a wider type.
const IntegerCase IntegerCases[] = {
    {"plain", "20", 20},
    {"blanks", " 100 ", 100},
    {"negative", "-5", -5},
    {"plus", "+10", 10},
    {"largest", "2147483647", 2147483647},
    {"smallest", "-2147483648", -2147483647 - 1},
    {"beyond_range", "2147483648", std::nullopt},
    {"far_beyond_range", "99999999999999999999", std::nullopt},
    {"decimal_point", "20.0", std::nullopt},
    {"empty", "", std::nullopt},
    {"blank", " ", std::nullopt},
    {"letters", "abc", std::nullopt},
    {"sign_alone", "-", std::nullopt},
};

class TextToIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(TextToIntegerTest, ConvertsOrRefuses) {
    const IntegerCase& c = GetParam();
    EXPECT_EQ(TextToInteger(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToIntegerTest, testing::ValuesIn(IntegerCases), RowName());

}  // namespace
}  // namespace corvalith
