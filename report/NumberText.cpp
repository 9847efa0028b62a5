#include "report/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace corvalith {

namespace {

constexpr int SignificantDigits = 18;

struct Digits {
    char digits[SignificantDigits];
    int count = 0;     // kept digits, no trailing zeros
    int exponent = 0;  // E: 10^(E-1) <= |value| < 10^E
};

// The first 18 significant digits of |value| (> 0), correctly rounded, then
// kept to `keep` digits with halves away from zero. count = 0 means zero.
Digits RoundedDigits(double magnitude, int decimals, int precision) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, SignificantDigits - 1);
    // d.ddddddddddddddddde±XX
    Digits d;
    char all[SignificantDigits];
    all[0] = buffer[0];
    for (int i = 1; i < SignificantDigits; ++i) all[i] = buffer[i + 1];
    const char* e = buffer + SignificantDigits + 2;  // after 'e'
    const bool negative = *e == '-';
    int exponent = 0;
    for (const char* c = e + 1; c < result.ptr; ++c) exponent = exponent * 10 + (*c - '0');
    d.exponent = (negative ? -exponent : exponent) + 1;

    const int keep = std::min(d.exponent + decimals, precision);
    if (keep < 0) return d;
    std::copy(all, all + keep, d.digits);
    int count = keep;
    const bool roundUp = keep < SignificantDigits && all[keep] >= '5';
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits[0] = '1';
            count = 1;
            ++d.exponent;
        }
    }
    while (count > 0 && d.digits[count - 1] == '0') --count;
    d.count = count;
    return d;
}

std::string ZeroText(int decimals, char separator) {
    std::string s = "0";
    if (decimals > 0) {
        s += separator;
        s.append(static_cast<std::size_t>(decimals), '0');
    }
    return s;
}

}  // namespace

std::string FixedPointText(double value, unsigned precision, unsigned decimals,
                           char decimalSeparator) {
    const int p = std::clamp(static_cast<int>(precision), 2, SignificantDigits);
    const int d = static_cast<int>(decimals);
    const int written = std::min(d, SignificantDigits);
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (std::isnan(value)) return "NAN";
    if (value == 0.0) return ZeroText(written, decimalSeparator);

    const Digits digits = RoundedDigits(std::fabs(value), d, p);
    if (digits.count == 0) return ZeroText(written, decimalSeparator);

    std::string s;
    if (value < 0) s += '-';
    const int e = digits.exponent;
    if (e > p) {
        s += digits.digits[0];
        if (digits.count > 1) {
            s += decimalSeparator;
            s.append(digits.digits + 1, static_cast<std::size_t>(digits.count - 1));
        }
        s += 'E';
        const int shown = e - 1;
        if (shown < 0) s += '-';
        std::string exponent = std::to_string(std::abs(shown));
        if (d <= 4 && static_cast<int>(exponent.size()) < d) {
            exponent.insert(0, static_cast<std::size_t>(d) - exponent.size(), '0');
        }
        return s + exponent;
    }

    int next = 0;  // next kept digit to write
    if (e <= 0) {
        s += '0';
    } else {
        for (int i = 0; i < e; ++i) s += next < digits.count ? digits.digits[next++] : '0';
    }
    if (written > 0) {
        s += decimalSeparator;
        int placed = 0;
        for (int i = 0; i < -e && placed < written; ++i, ++placed) s += '0';
        while (next < digits.count && placed < written) {
            s += digits.digits[next++];
            ++placed;
        }
        for (; placed < written; ++placed) s += '0';
    }
    return s;
}

std::string FormatField(unsigned width, unsigned decimals, double value, char decimalSeparator) {
    std::string s = FixedPointText(value, width, decimals, decimalSeparator);
    if (s.size() >= 3 && s.size() <= width) s.insert(0, width - s.size(), ' ');
    return s;
}

std::string RowNumberField(int number) {
    std::string s = std::to_string(number);
    if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
    return s;
}

}  // namespace corvalith
