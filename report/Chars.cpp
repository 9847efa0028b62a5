#include "report/Chars.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace corvalith::fallback {

std::to_chars_result ScientificChars(char* first, char* last, double value, int precision) {
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof buffer) || n > last - first)
        return {last, std::errc::value_too_large};
    for (int i = 0; i < n; ++i) {
        // The decimal point of a regional setting is written as '.'.
        const char c = buffer[i];
        const bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-';
        first[i] = kept ? c : '.';
    }
    return {first + n, std::errc()};
}

std::to_chars_result ShortestChars(char* first, char* last, double value) {
    std::string text;
    if (std::signbit(value)) text += '-';
    const double magnitude = std::fabs(value);
    if (std::isnan(value)) {
        text += "nan";
    } else if (std::isinf(value)) {
        text += "inf";
    } else if (magnitude == 0.0) {
        text += '0';
    } else {
        // The fewest significant digits that read back to the same value: at
        // each length the correctly rounded digits, else a neighbour of them
        // that still lies within the value's rounding interval.
        std::string digits;
        int exponent = 0;  // value = d.ddd × 10^exponent
        for (int precision = 0; precision < 17 && digits.empty(); ++precision) {
            char buffer[64];
            const std::to_chars_result r =
                ScientificChars(buffer, buffer + sizeof buffer, magnitude, precision);
            std::string rounded;
            const char* c = buffer;
            for (; c < r.ptr && *c != 'e'; ++c) {
                if (*c != '.') rounded += *c;
            }
            exponent =
                c < r.ptr ? std::stoi(std::string(c + 1, static_cast<const char*>(r.ptr))) : 0;
            const unsigned long long m = std::stoull(rounded);
            for (const unsigned long long candidate : {m, m - 1, m + 1}) {
                const std::string tried = std::to_string(candidate);
                if (tried.size() != rounded.size()) continue;
                const std::string back = tried + "e" + std::to_string(exponent - precision);
                double read = 0.0;
                ParseDouble(back.data(), back.data() + back.size(), read);
                if (read == magnitude) {
                    digits = tried;
                    break;
                }
            }
            if (precision == 16 && digits.empty()) digits = rounded;
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        const int count = static_cast<int>(digits.size());

        std::string fixed;
        if (exponent < 0) {
            fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (exponent + 1 >= count) {
            // A whole number is written with all its digits, exact, as to_chars does.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", magnitude);
            fixed = whole;
        } else {
            fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<std::size_t>(exponent + 1));
        }
        std::string scientific = digits.substr(0, 1);
        if (count > 1) scientific += "." + digits.substr(1);
        const int shown = exponent < 0 ? -exponent : exponent;
        scientific += exponent < 0 ? "e-" : "e+";
        if (shown < 10) scientific += '0';
        scientific += std::to_string(shown);
        text += fixed.size() <= scientific.size() ? fixed : scientific;
    }
    if (static_cast<std::ptrdiff_t>(text.size()) > last - first)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

namespace {

// Clinger's fast path: a text of at most 15 digits whose decimal exponent lies
// within 22 is its digits (exact as a double) times or divided by an exact
// power of ten, one correctly rounded operation; nothing otherwise.
std::optional<std::from_chars_result> FastPath(const char* first, const char* last, double& value) {
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* c = first;
    const bool negative = c < last && *c == '-';
    if (negative) ++c;
    std::uint64_t digits = 0;
    int count = 0;
    int scale = 0;  // decimal places after the point
    bool any = false;
    for (; c < last && *c >= '0' && *c <= '9'; ++c, any = true) {
        if (digits != 0 || *c != '0') ++count;
        digits = digits * 10 + static_cast<std::uint64_t>(*c - '0');
        if (count > 15) return std::nullopt;
    }
    if (c < last && *c == '.') {
        for (++c; c < last && *c >= '0' && *c <= '9'; ++c, any = true) {
            if (digits != 0 || *c != '0') ++count;
            digits = digits * 10 + static_cast<std::uint64_t>(*c - '0');
            ++scale;
            if (count > 15) return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    int exponent = 0;
    if (c < last && (*c == 'e' || *c == 'E')) {
        const char* e = c + 1;
        const bool down = e < last && *e == '-';
        if (e < last && (*e == '-' || *e == '+')) ++e;
        if (e == last || *e < '0' || *e > '9') return std::nullopt;  // "1.5e": the slow path
        for (; e < last && *e >= '0' && *e <= '9'; ++e) {
            exponent = exponent * 10 + (*e - '0');
            if (exponent > 1000) return std::nullopt;
        }
        if (down) exponent = -exponent;
        c = e;
    }
    const int power = exponent - scale;
    if (power < -22 || power > 22) return std::nullopt;
    const auto whole = static_cast<double>(digits);
    const double magnitude = power < 0 ? whole / Powers[-power] : whole * Powers[power];
    value = negative ? -magnitude : magnitude;
    return std::from_chars_result{c, std::errc()};
}

}  // namespace

std::from_chars_result ParseDouble(const char* first, const char* last, double& value) {
    if (const auto quick = FastPath(first, last, value)) return *quick;
    std::string text(first, last);
    if (text.empty() || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])) != 0)
        return {first, std::errc::invalid_argument};
    // from_chars reads "0x1p3" as the 0 before the x.
    const auto x = text.find_first_of("xX");
    if (x != std::string::npos) text.erase(x);
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // strtod flags a subnormal result too; from_chars takes it.
    if (errno == ERANGE && (parsed == 0.0 || std::isinf(parsed)))
        return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

}  // namespace corvalith::fallback
