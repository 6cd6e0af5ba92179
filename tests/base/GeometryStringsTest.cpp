/*
 * Table-driven checks that PointFromString and SizeFromString read the same text into the same two
 * floats, and that RectFromString reads a pair of such pairs. Every malformed input must give
 * zeros, which for rectangles is Rect::ZERO.
 */
#include <gtest/gtest.h>

#include "tovik/base/GeometryStrings.h"

namespace tovik {
namespace {

TEST(GeometryStringsTest, PairsParseAsPointsAndSizes) {
    const struct {
        const char* text;
        float first, second;
    } cases[] = {
        {"{3,4}", 3, 4},
        {"{ 3, 4 }", 3, 4},
        {"x{-1.5,2e1}y", -1.5f, 20},
        {"{0.123456789,1}", 0.1234567f, 1},
        // Pieces without a leading number read as 0; white space counts as content.
        {"{abc, }", 0, 0},
        // Rejected: no pair inside the first braces.
        {"{3,4,5}", 0, 0},
        {"{3,}", 0, 0},
        {"{,4}", 0, 0},
        {"{}", 0, 0},
        {"3,4", 0, 0},
        {"}3,4{", 0, 0},
        {"{{3,4}", 0, 0},
        {"", 0, 0},
    };
    // Every text goes through both parsers, so the point and size readers must accept and reject
    // exactly the same inputs.
    for (const auto& c : cases) {
        const Vec2 point = PointFromString(c.text);
        EXPECT_FLOAT_EQ(point.x, c.first) << c.text;
        EXPECT_FLOAT_EQ(point.y, c.second) << c.text;
        const Size size = SizeFromString(c.text);
        EXPECT_FLOAT_EQ(size.width, c.first) << c.text;
        EXPECT_FLOAT_EQ(size.height, c.second) << c.text;
    }
}

TEST(GeometryStringsTest, RectanglesNeedBothPairs) {
    const struct {
        const char* text;
        // Rect::ZERO marks the texts that must be rejected: an unclosed outer brace, a single
        // pair, a missing comma between pairs, a wrong count in either pair, or stray braces in
        // front.
        Rect expected;
    } cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{ -1.5 , 2 }, { 30 , 40.25 }}", Rect(-1.5f, 2, 30, 40.25f)},
        {"{{1,2},{3,4}", Rect::ZERO},
        {"{1,2}", Rect::ZERO},
        {"{{1,2}{3,4}}", Rect::ZERO},
        {"{{1,2},{3,4,5}}", Rect::ZERO},
        {"{{1},{3,4}}", Rect::ZERO},
        {"}}}{{1,2},{3,4}}", Rect::ZERO},
        {"", Rect::ZERO},
    };
    // Fields are compared one by one with float tolerance, so a failure names both the text and
    // the field that differs.
    for (const auto& c : cases) {
        const Rect rect = RectFromString(c.text);
        EXPECT_FLOAT_EQ(rect.origin.x, c.expected.origin.x) << c.text;
        EXPECT_FLOAT_EQ(rect.origin.y, c.expected.origin.y) << c.text;
        EXPECT_FLOAT_EQ(rect.size.width, c.expected.size.width) << c.text;
        EXPECT_FLOAT_EQ(rect.size.height, c.expected.size.height) << c.text;
    }
}

}  // namespace
}  // namespace tovik
