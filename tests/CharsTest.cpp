// The fallbacks for a standard library without floating-point to_chars /
// from_chars or bit_cast, forced here and compared with the standard path.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "report/Chars.h"

namespace corvalith {
namespace {

// Doubles of every exponent (random bits) and the decimal-looking values a
// report holds (random digits at random scales), with the edges.
std::vector<double> ManyValues() {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.1,
                                  5e-324,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  0.5,
                                  1.5,
                                  2.5,
                                  9.5e-5,
                                  1e16,
                                  123456789012345678.0};
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 100000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v)) values.push_back(v);
    }
    std::uniform_int_distribution<long long> digits(0, 999999999999LL);
    std::uniform_int_distribution<int> scale(-20, 12);
    for (int i = 0; i < 100000; ++i)
        values.push_back(static_cast<double>(digits(random)) * std::pow(10.0, scale(random)));
    return values;
}

TEST(CharsFallback, ScientificTextMatchesToChars) {
    for (const int precision : {0, 5, 14, 17, 25}) {
        for (const double v : ManyValues()) {
            char expected[400];
            char actual[400];
            const auto e = std::to_chars(expected, expected + sizeof expected, v,
                                         std::chars_format::scientific, precision);
            const auto a = fallback::ScientificChars(actual, actual + sizeof actual, v, precision);
            ASSERT_EQ(a.ec, std::errc());
            ASSERT_EQ(std::string(actual, a.ptr), std::string(expected, e.ptr))
                << "precision " << precision;
        }
    }
}

TEST(CharsFallback, ShortestTextMatchesToChars) {
    // A quarter of the values: the fallback searches digit counts one by one.
    std::vector<double> values = ManyValues();
    values.resize(values.size() / 4);
    for (const double v : {1e22, 1e21, 123456.0, 1e-5, 1e-4, 0.001, 100.0, 1e15, 1e16, 1e17, 9.5e-5,
                           5e-324, 1.7976931348623157e308, -0.0, -2.5})
        values.push_back(v);
    for (const double v : values) {
        char expected[64];
        char actual[64];
        const auto e = std::to_chars(expected, expected + sizeof expected, v);
        const auto a = fallback::ShortestChars(actual, actual + sizeof actual, v);
        ASSERT_EQ(a.ec, std::errc());
        ASSERT_EQ(std::string(actual, a.ptr), std::string(expected, e.ptr));
    }
}

TEST(CharsFallback, ScientificTextTooLongForTheBuffer) {
    char small[4];
    EXPECT_EQ(fallback::ScientificChars(small, small + sizeof small, 1.25, 3).ec,
              std::errc::value_too_large);
}

TEST(CharsFallback, ParsedNumbersMatchFromChars) {
    std::vector<std::string> texts = {
        "0", "-0", "1e5", "1E5", "2.5", ".5", "5.", "-1.25", "inf", "-inf", "nan", "1e400", "",
        " 1", "+1", "abc", "0x1p3", "1.5e", "1e+5", "1e-5x", "12,5", "-", "INF", "1.0.0", "e5",
        "-.5", "00012", "1e-0", "1.5e+05", "1e-400", "4e-320",
        // Either side of the exact fast path's bounds: 15 digits, 10^22.
        "123456789012345", "1234567890123456", "0.123456789012345", "9.26e22", "1e23", "1e-22",
        "3e-23", "0.0000000000000000000001", "1000000000000000000000", "-0.0", "0.30", "32.5",
        "1372.9"};
    for (const double v : ManyValues()) {
        char text[400];
        texts.emplace_back(text, std::to_chars(text, text + sizeof text, v).ptr);
        texts.emplace_back(
            text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2).ptr);
    }
    for (const std::string& t : texts) {
        double expected = -7.0;
        double actual = -7.0;
        const auto e = std::from_chars(t.data(), t.data() + t.size(), expected);
        const auto a = fallback::ParseDouble(t.data(), t.data() + t.size(), actual);
        ASSERT_EQ(a.ec, e.ec) << "'" << t << "'";
        ASSERT_EQ(a.ptr - t.data(), e.ptr - t.data()) << "'" << t << "'";
        if (e.ec == std::errc()) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
                << "'" << t << "'";
        }
    }
}

TEST(CharsFallback, BitCastMatches) {
    for (const double v : ManyValues())
        ASSERT_EQ(fallback::BitCast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(v));
}

}  // namespace
}  // namespace corvalith
