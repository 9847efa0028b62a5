#pragma once

#include <string>

namespace corvalith {

// A real as report text: at most Precision significant digits (clamped to 2
// to 18), Decimals decimals, halves rounded away from zero on the
// 18-significant-digit form; exponent form when the integer part needs more
// digits than the precision.
std::string FixedPointText(double value, unsigned precision, unsigned decimals,
                           char decimalSeparator = '.');

// FixedPointText with the width as precision, right-aligned in Width columns
// when the text has at least three characters and fits; otherwise unchanged.
std::string FormatField(unsigned width, unsigned decimals, double value,
                        char decimalSeparator = '.');

// A row number 1 to 100, right-aligned in three columns.
std::string RowNumberField(int number);

namespace detail {
// FixedPointText always from the 18 correctly rounded digits, without the
// shortcut through the shortest form; for checking that shortcut.
std::string FixedPointTextFromExactDigits(double value, unsigned precision, unsigned decimals,
                                          char decimalSeparator = '.');
}  // namespace detail

}  // namespace corvalith
