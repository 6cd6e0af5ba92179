#pragma once
// Small numeric helpers shared by the engine: the number reader for text held in values and
// geometry strings, and the power-of-two rounding that sizes textures.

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

}  // namespace tovik
