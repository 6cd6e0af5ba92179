#pragma once
// Small numeric helpers shared by the engine: the number reader for text held in values and
// geometry strings, the power-of-two rounding that sizes textures, and the range check that
// comes before a number from a caller becomes an integer.

#include <limits>

namespace tovik {

namespace utils {

// Reads a decimal number from text like the C library's atof (leading white space skipped, the
// longest numeric prefix read, 0 when there is none), but keeps at most 7 digits after the first
// "." and looks at no more than the first 255 characters. Null text gives 0.
double atof(const char* text);

}  // namespace utils

// The smallest power of two not below x, for x from 1 to 2^30; 0 for x <= 0 (and for x above
// 2^30, which has no power of two in a signed 32-bit integer).
int tkNextPOT(int x);

// Whether converting `value` to Integer is defined: its whole part (the conversion truncates
// toward zero) is one of Integer's values. False for NaN, the infinities and anything beyond the
// type's range, whose conversion is undefined behaviour (and in practice gives a wrapped or
// arbitrary size). For integer types of up to 32 bits, whose bounds a double holds exactly.
template <typename Integer>
constexpr bool fitsIn(double value) {
    static_assert(std::numeric_limits<Integer>::is_integer && std::numeric_limits<Integer>::digits <= 32,
                  "the bounds must be exact in a double");
    return value > static_cast<double>(std::numeric_limits<Integer>::min()) - 1.0 &&
           value < static_cast<double>(std::numeric_limits<Integer>::max()) + 1.0;
}

}  // namespace tovik
