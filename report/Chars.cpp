#include "report/Chars.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

std::from_chars_result ParseDouble(const char* first, const char* last, double& value) {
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
