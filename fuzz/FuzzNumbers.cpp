// fuzz_numbers: the first byte picks the decimal separator ("." or ","), the
// rest is a field text. TextToReal and TextToInteger are compared with a
// model of the accepted syntax and with the standard library's own reading;
// swapping "." and "," in both text and separator must not change anything.
// When the input is long enough, its bytes also give a double, a precision
// and a number of decimals for FixedPointText, whose text must read back to
// that double within the rounding it promises.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "report/NumberText.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith::fuzz {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The accepted syntax as a state machine: blanks, sign, digits with at most
// one separator and at least one digit, exponent with at least one digit,
// blanks.
bool ModelAcceptsReal(std::string_view text, char separator) {
    enum State { Start, Sign, Whole, Point, Fraction, E, ESign, EDigits };
    State s = Start;
    bool digits = false;
    for (char c : Trimmed(text)) {
        if (IsDigit(c)) {
            if (s == Start || s == Sign || s == Whole) {
                s = Whole;
                digits = true;
            } else if (s == Point || s == Fraction) {
                s = Fraction;
                digits = true;
            } else {
                s = EDigits;
            }
        } else if ((c == '+' || c == '-') && (s == Start || s == E)) {
            s = s == Start ? Sign : ESign;
        } else if (c == separator && (s == Start || s == Sign || s == Whole)) {
            s = Point;
        } else if ((c == 'e' || c == 'E') && digits &&
                   (s == Whole || s == Point || s == Fraction)) {
            s = E;
        } else {
            return false;
        }
    }
    return digits && (s == Whole || s == Point || s == Fraction || s == EDigits);
}

// The standard library's reading of an accepted text.
struct LibraryReading {
    std::errc ec;
    bool whole;  // every character was read
    double value;
};

LibraryReading LibraryReal(std::string_view text, char separator) {
    std::string c(Trimmed(text));
    for (char& ch : c) {
        if (ch == separator) ch = '.';
    }
    if (!c.empty() && c.front() == '+') c.erase(0, 1);
    double value = 0.0;
    const auto r = std::from_chars(c.data(), c.data() + c.size(), value);
    return {r.ec, r.ptr == c.data() + c.size(), value};
}

std::optional<std::int32_t> ModelInteger(std::string_view text) {
    text = Trimmed(text);
    if (text.size() >= 2 && text.front() == '+' && IsDigit(text[1])) text.remove_prefix(1);
    std::int32_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct RealOutcome {
    enum Kind { Value, NotANumber, Overflow } kind;
    double value = 0.0;
};

RealOutcome ReadReal(std::string_view text, char separator) {
    try {
        const double v = TextToReal(text, separator);
        FUZZ_CHECK(std::isfinite(v));
        return {RealOutcome::Value, v};
    } catch (const ConversionError& e) {
        FUZZ_CHECK(e.FieldText() == text);
        FUZZ_CHECK(e.BoxText() == "'" + std::string(text) + "' は浮動小数点数ではありません.");
        return {RealOutcome::NotANumber};
    } catch (const ArithmeticFault& e) {
        FUZZ_CHECK(e.Kind() == FaultKind::Overflow);
        FUZZ_CHECK(e.BoxText() == "浮動小数点数のオーバーフロー.");
        return {RealOutcome::Overflow};
    }
}

void CheckReal(std::string_view text, char separator) {
    const RealOutcome got = ReadReal(text, separator);
    FUZZ_CHECK((got.kind != RealOutcome::NotANumber) == ModelAcceptsReal(text, separator));
    if (got.kind == RealOutcome::NotANumber) return;

    const LibraryReading r = LibraryReal(text, separator);
    const double library = r.value;
    if (r.ec == std::errc()) {
        FUZZ_CHECK(r.whole);
        if (std::isinf(library)) {
            FUZZ_CHECK(got.kind == RealOutcome::Overflow);
        } else {
            FUZZ_CHECK(got.kind == RealOutcome::Value);
            FUZZ_CHECK(std::memcmp(&got.value, &library, sizeof library) == 0);
        }
    } else {
        // Out of range for the library: beyond the largest double (a fault)
        // or below the smallest normal one (a value that underflowed).
        FUZZ_CHECK(r.ec == std::errc::result_out_of_range);
        FUZZ_CHECK(got.kind == RealOutcome::Overflow ||
                   std::fabs(got.value) < std::numeric_limits<double>::min());
    }

    // The same number written with the other separator.
    std::string swapped(text);
    for (char& c : swapped) {
        if (c == '.' || c == ',') c = c == '.' ? ',' : '.';
    }
    const RealOutcome other = ReadReal(swapped, separator == '.' ? ',' : '.');
    FUZZ_CHECK(other.kind == got.kind);
    FUZZ_CHECK(std::memcmp(&other.value, &got.value, sizeof got.value) == 0);
}

void CheckInteger(std::string_view text) { FUZZ_CHECK(TextToInteger(text) == ModelInteger(text)); }

// FixedPointText(value, precision, decimals) reads back to value within the
// precision's significant digits or the decimals written, whichever is
// coarser.
void CheckFixedPoint(double value, unsigned precision, unsigned decimals, char separator) {
    const std::string text = FixedPointText(value, precision, decimals, separator);
    if (std::isnan(value)) {
        FUZZ_CHECK(text == "NAN");
        return;
    }
    if (std::isinf(value)) {
        FUZZ_CHECK(text == (value < 0 ? "-INF" : "INF"));
        return;
    }
    FUZZ_CHECK(text.size() <= 40);
    for (char c : text) FUZZ_CHECK(IsDigit(c) || c == '-' || c == 'E' || c == separator);

    const RealOutcome back = ReadReal(text, separator);
    FUZZ_CHECK(back.kind != RealOutcome::NotANumber);
    if (back.kind == RealOutcome::Overflow) {
        // Rounded up past the largest double at a small precision.
        FUZZ_CHECK(std::fabs(value) > 1e307);
        return;
    }
    const int p = static_cast<int>(std::min(std::max(precision, 2U), 18U));
    const int d = static_cast<int>(std::min(decimals, 18U));
    const double magnitude = std::fabs(value);
    const double allowed =
        std::max(std::pow(10.0, -d), magnitude * std::pow(10.0, 1 - p)) + magnitude * 1e-15;
    FUZZ_CHECK(std::fabs(back.value - value) <= allowed);
    if (back.value == 0.0) {
        // More than 18 decimals are rounded but only 18 written, so a tiny
        // negative value may show as a signed run of zeros.
        if (decimals <= 18) FUZZ_CHECK(text.front() != '-');
    } else {
        FUZZ_CHECK(std::signbit(back.value) == std::signbit(value));
    }
}

}  // namespace

}  // namespace corvalith::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith::fuzz;
    if (size == 0) return 0;
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckReal(text, separator);
    CheckInteger(text);
    if (size >= 11) {
        double value = 0.0;
        std::memcpy(&value, data + 3, sizeof value);
        CheckFixedPoint(value, data[1], data[2], separator);
    }
    return 0;
}
