/*
 * Writes doubles as decimal text with a chosen separator, a number of decimals and a limit on
 * significant digits. Format tries ScaledInteger first, which rounds in exact integer arithmetic,
 * and ScaledText lays out its result. When that declines, RoundedDigits rounds the 18-digit
 * decimal form instead, and Format writes it in fixed form, or with an exponent when the integer
 * part has more digits than the precision. FormatField and RowNumberField add leading blanks for
 * columns.
 */
#include "report/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "report/Chars.h"

namespace corvalith {

namespace {

// Also the upper bound of the precision and of the decimals written, which keeps the fixed buffers
// below large enough.
constexpr int SignificantDigits = 18;

// Significant decimal digits of a positive value: digits[0..count) with
// value ≈ 0.d1d2d3... × 10^exponent, so 10^(exponent-1) <= value < 10^exponent.
struct Digits {
    // Not terminated; `count` gives the length.
    char digits[SignificantDigits + 2];
    int count = 0;
    int exponent = 0;
};

// Parses std::to_chars scientific output: d[.ddd]e±XX.
Digits ParseScientific(const char* first, const char* last) {
    Digits d;
    const char* c = first;
    for (; c < last && *c != 'e'; ++c) {
        if (*c != '.') d.digits[d.count++] = *c;
    }
    ++c;  // 'e'
    const bool negative = *c == '-';
    int exponent = 0;
    for (++c; c < last; ++c) exponent = exponent * 10 + (*c - '0');
    // The point moves from after the first digit to before it: 1.25e+01 becomes 0.125 × 10^2.
    d.exponent = (negative ? -exponent : exponent) + 1;
    return d;
}

// The first 18 significant digits, correctly rounded.
Digits ExactDigits(double magnitude) {
    // 18 digits, the point and an exponent such as e-308 take 24 characters, so the conversion
    // fits.
    char buffer[48];
    const auto r =
        ScientificChars(buffer, buffer + sizeof buffer, magnitude, SignificantDigits - 1);
    return ParseScientific(buffer, r.ptr);
}

// Keeps `keep` digits, rounding halves away from zero on the digit after them;
// drops trailing zeros. count = 0 afterwards means the value is zero.
Digits Rounded(Digits d, int keep) {
    // The value is then below a tenth of the last decimal and rounds to zero, as 0.004 does with
    // one decimal.
    if (keep < 0) {
        d.count = 0;
        return d;
    }
    // With keep = 0 the first digit itself decides, so 0.06 with one decimal can still become 0.1.
    const bool roundUp = keep < d.count && d.digits[keep] >= '5';
    for (int i = d.count; i < keep; ++i) d.digits[i] = '0';
    d.count = keep;
    if (roundUp) {
        // The carry runs left through nines.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // The carry left the front: 99.75 kept to two digits turns 99 into 1 with exponent 3,
            // which is 100.
            d.digits[0] = '1';
            d.count = 1;
            ++d.exponent;
        }
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// `exponent` is the number of integer digits, or zero or less below 0.1, so the sum reaches down
// to the last decimal. For 123.456 with 2 decimals and precision 4 it is min(3 + 2, 4) = 4, and
// the text becomes 123.50. The result can be negative, which Rounded takes as zero.
int KeptDigits(const Digits& d, int decimals, int precision) {
    return std::min(d.exponent + decimals, precision);
}

// The 18 digits decide which way a value goes: 1.005 with two decimals gives 1.00, since they read
// 1.00499999999999989.
Digits RoundedDigits(double magnitude, int decimals, int precision) {
    const Digits exact = ExactDigits(magnitude);
    return Rounded(exact, KeptDigits(exact, decimals, precision));
}

// The entry at index k is 10^k; 10^19 is the last one that fits in 64 bits.
constexpr std::uint64_t PowersOfTen[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL,
                                         10000000000000000000ULL};

// Zero counts as one digit. The bound of 20 is tested before the table is read, so numbers from
// 10^19 up end there.
int DigitCount(std::uint64_t n) {
    int count = 1;
    while (count < 20 && n >= PowersOfTen[count]) ++count;
    return count;
}

// For d digits kept, 2^-HalfMargin[d] is at least twice the spacing of the
// 18-digit form measured in units of the last kept decimal, 10^(d-18),
// with a generous floor.
constexpr int HalfMargin[] = {45, 45, 45, 45, 42, 38, 35, 32, 28, 25, 22, 18, 15, 12, 8, 5};

// |value| × 10^decimals rounded half away from zero, computed exactly from the
// binary form: the common case of a value whose integer and decimal digits
// together stay within 15 and the precision, and that lies clearly off a
// half-way point. Nothing otherwise, and the 18-digit rule decides.
std::optional<std::uint64_t> ScaledInteger(double magnitude, int decimals, int precision) {
    // These limits keep the arithmetic in range: the mantissa is below 2^53 and 10^15 below 2^50,
    // so the product stays under 2^103. Below 2^52 the shift is at least 1.
    if (decimals > 15 || magnitude >= 0x1p52) return std::nullopt;
    // The magnitude must not be negative, or the sign bit would end up in the exponent taken from
    // the top bits.
    const auto bits = BitCast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // magnitude = mantissa / 2^shift, with shift > 0 below 2^52
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    // Subnormal values have no implicit leading bit and share the fixed exponent 2^-1074.
    const int shift = biased == 0 ? 1074 : 1075 - biased;
    // The product is below 2^103, so the scaled value is under 2^-17 and rounds to zero. Leaving
    // here also keeps the shifts below the 128 bits of the type.
    if (shift >= 120) return 0;
    __extension__ typedef unsigned __int128 Wide;
    const Wide scaled = Wide{mantissa} * PowersOfTen[decimals];
    const Wide whole = scaled >> shift;
    const Wide rest = scaled - (whole << shift);
    const Wide unit = Wide{1} << shift;
    if (whole >= PowersOfTen[15]) return std::nullopt;
    const auto truncated = static_cast<std::uint64_t>(whole);
    const int digits = DigitCount(truncated);
    // The precision would cut off some of the decimals, which the digit-wise rounding handles.
    if (digits > precision) return std::nullopt;
    // Where the 18 significant digits could round onto the half-way point
    // itself, only they can tell which way the value goes.
    const Wide twiceRest = rest * 2;
    const Wide fromHalf = twiceRest > unit ? twiceRest - unit : unit - twiceRest;
    // `digits` is 1 to 15 here, within the table. 1.005 with two decimals scales to about
    // 100.49999999999998934; doubled, its distance from the half is 2.1e-14 of a unit, under
    // 2^-45, so it is declined. An exact half has distance 0 and is declined as well.
    if (fromHalf <= (unit >> HalfMargin[digits])) return std::nullopt;
    const std::uint64_t rounded = truncated + (rest * 2 >= unit ? 1 : 0);
    // Rounding up can add an integer digit: 99.75 with no decimals and precision 2 becomes 100,
    // which has to be written as 1E2.
    if (DigitCount(rounded) - decimals > precision) return std::nullopt;
    return rounded;
}

// Appends to a fixed buffer without checking the room, so callers have to bound what they put. The
// longest fixed form has a sign, 18 integer digits, the separator and 18 decimals, 38 characters.
class Text {
public:
    void Put(char c) { buffer_[size_++] = c; }
    void Put(const char* s, int n) {
        std::memcpy(buffer_ + size_, s, static_cast<std::size_t>(n));
        size_ += n;
    }
    // A count of zero or less writes nothing; callers rely on this when padding is not needed.
    void Repeat(char c, int n) {
        for (int i = 0; i < n; ++i) Put(c);
    }
    std::string String() const { return std::string(buffer_, static_cast<std::size_t>(size_)); }

private:
    char buffer_[96];
    int size_ = 0;
};

// Carries no sign, so a negative value that rounds to zero reads as plain zero: -0.001 with two
// decimals is "0.00".
std::string ZeroText(int decimals, char separator) {
    Text t;
    t.Put('0');
    if (decimals > 0) {
        t.Put(separator);
        t.Repeat('0', decimals);
    }
    return t.String();
}

// Fixed form of a value given as an integer count of 10^-decimals.
std::string ScaledText(bool negative, std::uint64_t scaled, int decimals, char separator) {
    if (scaled == 0) return ZeroText(decimals, separator);
    Text t;
    if (negative) t.Put('-');
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, scaled).ptr;
    const int count = static_cast<int>(end - digits);
    // Digits before the separator; zero or negative for values below 1. A count of 5 with 3
    // decimals gives -2, hence two zeros after the separator and the text 0.005, while 1250 with 2
    // decimals gives 2 and 12.50.
    const int whole = count - decimals;
    if (whole <= 0) {
        t.Put('0');
    } else {
        t.Put(digits, whole);
    }
    if (decimals > 0) {
        t.Put(separator);
        t.Repeat('0', -whole);
        const int start = std::max(whole, 0);
        t.Put(digits + start, count - start);
    }
    return t.String();
}

std::string Format(double value, unsigned precision, unsigned decimals, char separator,
                   bool exactOnly) {
    const int p = std::clamp(static_cast<int>(precision), 2, SignificantDigits);
    const int d = static_cast<int>(std::min(decimals, 255U));
    // `d` steers the rounding and the exponent's width, while `written` bounds the decimals put
    // into the buffer.
    const int written = std::min(d, SignificantDigits);
    // Infinities and NaN must leave before the digit code, which expects a finite number. The zero
    // test also catches -0.0 and drops its sign.
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (std::isnan(value)) return "NAN";
    if (value == 0.0) return ZeroText(written, separator);

    if (!exactOnly) {
        if (const auto scaled = ScaledInteger(std::fabs(value), d, p)) {
            return ScaledText(value < 0, *scaled, d, separator);
        }
    }
    const Digits digits = RoundedDigits(std::fabs(value), d, p);
    if (digits.count == 0) return ZeroText(written, separator);

    Text t;
    if (value < 0) t.Put('-');
    const int e = digits.exponent;
    // The integer part needs more digits than the precision allows. 1234567 with precision 5 and 2
    // decimals is rounded to 12346 and written as 1.2346E06.
    if (e > p) {
        t.Put(digits.digits[0]);
        if (digits.count > 1) {
            t.Put(separator);
            t.Put(digits.digits + 1, digits.count - 1);
        }
        t.Put('E');
        const int shown = e - 1;
        if (shown < 0) t.Put('-');
        char exponent[8];
        const auto r = std::to_chars(exponent, exponent + sizeof exponent, std::abs(shown));
        const int length = static_cast<int>(r.ptr - exponent);
        // Up to 4 decimals, the exponent is filled with zeros to as many digits as there are
        // decimals; a longer exponent is kept whole.
        if (d <= 4) t.Repeat('0', d - length);
        t.Put(exponent, length);
        return t.String();
    }

    int next = 0;  // next kept digit to write
    if (e <= 0) {
        t.Put('0');
    } else {
        // Rounded dropped the trailing zeros, so they are put back here: 1200 arrives as the
        // digits 12 with exponent 4.
        for (int i = 0; i < e; ++i) t.Put(next < digits.count ? digits.digits[next++] : '0');
    }
    if (written > 0) {
        t.Put(separator);
        int placed = 0;
        // Zeros between the separator and the first digit: 0.00123 has exponent -2 and gets two.
        for (; placed < -e && placed < written; ++placed) t.Put('0');
        for (; next < digits.count && placed < written; ++placed) t.Put(digits.digits[next++]);
        t.Repeat('0', written - placed);
    }
    return t.String();
}

}  // namespace

std::string FixedPointText(double value, unsigned precision, unsigned decimals,
                           char decimalSeparator) {
    return Format(value, precision, decimals, decimalSeparator, false);
}

namespace detail {
// Skips ScaledInteger, so the 18-digit form decides the rounding of every finite nonzero value.
std::string FixedPointTextFromExactDigits(double value, unsigned precision, unsigned decimals,
                                          char decimalSeparator) {
    return Format(value, precision, decimals, decimalSeparator, true);
}
}  // namespace detail

std::string FormatField(unsigned width, unsigned decimals, double value, char decimalSeparator) {
    // The field width doubles as the limit on significant digits, so a number with a longer
    // integer part turns to the exponent form.
    std::string s = FixedPointText(value, width, decimals, decimalSeparator);
    // A text that fills or exceeds the width is returned whole, which also keeps the subtraction
    // below from wrapping around. Texts of one or two characters come back without padding.
    if (s.size() < 3 || s.size() >= width) return s;
    std::string field(width - s.size(), ' ');
    return field += s;
}

// Right-aligned in three columns: 7 gets two leading blanks, and 1234 is returned in full. The
// number has to fit in 8 characters, sign included.
std::string RowNumberField(int number) {
    char text[8];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    const auto length = static_cast<std::size_t>(end - text);
    if (length >= 3) return std::string(text, length);
    std::string field(3 - length, ' ');
    return field.append(text, length);
}

}  // namespace corvalith
