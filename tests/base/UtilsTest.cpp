/*
 * Tests three numeric helpers from Utils against tables: utils::atof, tkNextPOT and fitsIn<T> for
 * int, unsigned and uint8_t.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tovik/base/Utils.h"

namespace tovik {
namespace {

TEST(UtilsTest, AtofKeepsSevenDecimalsAndReadsTheNumericPrefix) {
    // Extra decimals are cut rather than rounded: 3.14159265 becomes 3.1415926 where rounding
    // would give 3.1415927. Leading spaces are skipped, trailing text is ignored, an exponent is
    // accepted, and text with no number gives 0.
    const std::pair<const char*, double> cases[] = {
        {"1.5", 1.5},
        {"  -2.25xyz", -2.25},
        {"abc", 0.0},
        {"", 0.0},
        {"42", 42.0},
        {"0.123456789", 0.1234567},
        {"3.14159265358979", 3.1415926},
        {"1.0000000999", 1.0},
        {"1e3", 1000.0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_DOUBLE_EQ(utils::atof(text), expected) << text;
    }
    EXPECT_EQ(utils::atof(nullptr), 0.0);

    // Only the first 255 characters are read: the digit at position 256 is never seen.
    std::string longText(255, '0');
    longText += "7";
    EXPECT_EQ(utils::atof(longText.c_str()), 0.0);
    // Index 254 is the last character read, so the value becomes 000…05, which is 5.
    longText[254] = '5';
    EXPECT_EQ(utils::atof(longText.c_str()), 5.0);
}

TEST(UtilsTest, NextPowerOfTwo) {
    // Rounds up to a power of two; zero, negatives, and any value whose result would pass 1 << 30
    // all give 0.
    const std::pair<int, int> cases[] = {
        {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1024, 1024}, {1025, 2048}, {1 << 30, 1 << 30},
        {0, 0}, {-5, 0}, {(1 << 30) + 1, 0},
    };
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(tkNextPOT(x), expected) << x;
    }
}

// The conversion truncates toward zero, so a whole part in range is enough: just inside each
// bound converts, the next whole number beyond it doesn't.
TEST(UtilsTest, FitsInTellsWhichNumbersConvertToAnInteger) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        bool toInt, toUnsigned, toByte;
    } rows[] = {
        {0.0, true, true, true},
        {-0.9, true, true, true},
        {-1.0, true, false, false},
        {255.9, true, true, true},
        {256.0, true, true, false},
        {2147483647.9, true, true, false},
        {2147483648.0, false, true, false},
        {-2147483648.9, true, false, false},
        {-2147483649.0, false, false, false},
        {4294967295.9, false, true, false},
        {4294967296.0, false, false, false},
        {nan, false, false, false},
        {infinity, false, false, false},
        {-infinity, false, false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(fitsIn<int>(row.value), row.toInt) << row.value;
        EXPECT_EQ(fitsIn<unsigned>(row.value), row.toUnsigned) << row.value;
        EXPECT_EQ(fitsIn<uint8_t>(row.value), row.toByte) << row.value;
    }
}

}  // namespace
}  // namespace tovik
