#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvalith {

// Text to real with the given decimal separator: optional blanks, an
// optional sign, digits with at most one separator, an optional exponent
// ("E" or "e", optional sign, digits), optional blanks. Anything else throws
// ConversionError with the text; a magnitude beyond the range of a double
// throws an overflow ArithmeticFault.
double TextToReal(std::string_view text, char decimalSeparator);

// Text to a 32-bit signed integer: optional blanks, an optional sign, decimal
// digits, optional blanks; nothing when the text is anything else or out of
// range.
std::optional<std::int32_t> TextToInteger(std::string_view text);

// Why `text` cannot be a decimal separator, or "" when it can: "." or ",",
// the two that regional settings give.
std::string DecimalSeparatorProblem(std::string_view text);

// What a number too large for a double is told, as the window tells it.
inline constexpr const char* BeyondDoubleRange = "the value lies beyond the range of a double";

}  // namespace corvalith
