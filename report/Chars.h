#pragma once

// Floating-point text conversion and bit casts that build where the standard
// library lacks them (emscripten's libc++ 13 has neither floating-point
// std::to_chars / std::from_chars nor std::bit_cast). Where the library has
// them they are used; the fallbacks are always compiled so that a native test
// can compare the two.

#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <version>

namespace corvalith {

namespace fallback {

// printf's %.*e: C libraries print it correctly rounded, as to_chars does.
std::to_chars_result ScientificChars(char* first, char* last, double value, int precision);

// The shortest text that reads back to the same double, fixed or scientific
// whichever is shorter (fixed on a tie), as std::to_chars(first, last, value).
std::to_chars_result ShortestChars(char* first, char* last, double value);

// strtod in the "C" locale, refused where std::from_chars would refuse: a
// leading blank or plus sign, a hexadecimal form, an empty text; the short
// texts of fields and files by Clinger's exact fast path, without strtod.
std::from_chars_result ParseDouble(const char* first, const char* last, double& value);

template <class To, class From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                  std::is_trivially_copyable_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace fallback

// std::to_chars(first, last, value, chars_format::scientific, precision).
inline std::to_chars_result ScientificChars(char* first, char* last, double value, int precision) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
#else
    return fallback::ScientificChars(first, last, value, precision);
#endif
}

// std::to_chars(first, last, value): the shortest round-trip text.
inline std::to_chars_result ShortestChars(char* first, char* last, double value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::to_chars(first, last, value);
#else
    return fallback::ShortestChars(first, last, value);
#endif
}

// std::from_chars(first, last, value) for a double in general format.
inline std::from_chars_result ParseDouble(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value);
#else
    return fallback::ParseDouble(first, last, value);
#endif
}

template <class To, class From>
To BitCast(const From& from) {
#if defined(__cpp_lib_bit_cast) && __cpp_lib_bit_cast >= 201806L
    return std::bit_cast<To>(from);
#else
    return fallback::BitCast<To>(from);
#endif
}

}  // namespace corvalith
