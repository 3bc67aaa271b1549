// A float or a double as the shortest decimal that reads back as the same
// value, written exactly as std::to_chars(first, last, v) writes it: the
// shorter of the fixed and the scientific form ("0.001", "1e-04", "1e+05",
// "123456792", "2.5e-05"), the fixed one where both are as long.
//
// The standard library of some toolchains (the browser's) writes no floats:
// the same text is then made with the C library's printf and strtof alone.
#pragma once

#include <cstddef>

namespace decimal {

// Room enough for any value: "-1.7976931348623157e+308" is 24 characters.
inline constexpr std::size_t most_chars = 32;

// Writes v at `at` (which has room for most_chars) and returns the end.
char* shortest(char* at, float v);
char* shortest(char* at, double v);

// The same through printf and strtof/strtod: what shortest() uses where the
// standard library writes no floats, and is held against where it does.
char* shortest_by_printf(char* at, float v);
char* shortest_by_printf(char* at, double v);

}  // namespace decimal
