/*
 * Unit tests for the 2-, 3- and 4-component float vectors: constants and default construction,
 * in-place and operator arithmetic, length and normalisation, the tolerant equals, and the static
 * dot, subtract and cross helpers that write through an output pointer. Most tests are
 * table-driven, looping over a local Case array and streaming the input into each failure message
 * so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "tovik/math/Vec2.h"
#include "tovik/math/Vec3.h"
#include "tovik/math/Vec4.h"

namespace tovik {
namespace {

TEST(Vec2Test, DefaultsAndConstants) {
    EXPECT_EQ(Vec2(), Vec2(0, 0));
    EXPECT_EQ(Vec2::ZERO, Vec2(0, 0));
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, Vec2(0.5f, 0.5f));
    EXPECT_EQ(Vec2::ANCHOR_BOTTOM_LEFT, Vec2(0, 0));
    EXPECT_EQ(Vec2::ANCHOR_TOP_LEFT, Vec2(0, 1));
}

TEST(Vec2Test, InPlaceArithmetic) {
    Vec2 v(1, 2);
    v.add(Vec2(3, -5));
    EXPECT_EQ(v, Vec2(4, -3));
    v.subtract(Vec2(1, 1));
    EXPECT_EQ(v, Vec2(3, -4));
    v.scale(-0.5f);
    EXPECT_EQ(v, Vec2(-1.5f, 2));
    // Multiplication binds first: (0.5, 1) * 2 = (1, 2), then (1, 2) + (3, 4) = (4, 6), and (4, 6)
    // - (1, 2) = (3, 4).
    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 4) - Vec2(0.5f, 1) * 2, Vec2(3, 4));
}

TEST(Vec2Test, Length) {
    struct Case { Vec2 v; float length; };
    const Case cases[] = {{{3, 4}, 5}, {{0, 0}, 0}, {{-1, 0}, 1}, {{0, -2.5f}, 2.5f}, {{-6, 8}, 10}};
    // EXPECT_FLOAT_EQ allows a few units in the last place, so the square root need not be exact.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.v.length(), c.length) << c.v.x << ", " << c.v.y;
}

TEST(Vec2Test, GetNormalized) {
    struct Case { Vec2 in; Vec2 out; };
    const Case cases[] = {
        {{0, 0}, {0, 0}},            // no direction: unchanged, not NaN
        {{3, 4}, {0.6f, 0.8f}},
        {{1, 0}, {1, 0}},            // already unit length
        {{0, -2}, {0, -1}},
        {{1e-38f, 0}, {1e-38f, 0}},  // shorter than 2e-37: left alone
        {{-5, 12}, {-5.0f / 13, 12.0f / 13}},
    };
    for (const Case& c : cases) {
        const Vec2 n = c.in.getNormalized();
        EXPECT_FLOAT_EQ(n.x, c.out.x) << c.in.x << ", " << c.in.y;
        EXPECT_FLOAT_EQ(n.y, c.out.y) << c.in.x << ", " << c.in.y;
    }
}

TEST(Vec2Test, EqualsWithinFloatEpsilon) {
    struct Case { Vec2 a; Vec2 b; bool equal; };
    const Case cases[] = {
        {{0, 0}, {0, 0}, true},
        {{0, 0}, {1e-7f, -1e-7f}, true},
        {{0, 0}, {2e-7f, 0}, false},
        {{0, 0}, {0, -2e-7f}, false},
        {{5, 5}, {5, 6}, false},
    };
    // The rows bracket the tolerance: 1e-7 per component still counts as equal, 2e-7 in a single
    // component does not. Each pair is checked both ways, so equals must be symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.x << ", " << c.b.y;
        EXPECT_EQ(c.b.equals(c.a), c.equal) << c.b.x << ", " << c.b.y;
    }
}

void expectVec3(const Vec3& actual, const Vec3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(Vec3Test, DotAndSubtract) {
    // 1 * 4 + 2 * (-5) + 3 * 6 = 4 - 10 + 18 = 12; the second call shows that perpendicular axes
    // give 0.
    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12);
    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 0, 0), Vec3(0, 1, 0)), 0);
    Vec3 d;
    Vec3::subtract(Vec3(1, 2, 3), Vec3(4, 6, 8), &d);
    expectVec3(d, Vec3(-3, -4, -5));
}

TEST(Vec3Test, Cross) {
    struct Case { Vec3 a; Vec3 b; Vec3 cross; };
    // For example (1, 2, 3) x (4, 5, 6) = (2*6 - 3*5, 3*1*4 - ... ) is worked as (12 - 15, 12 - 6,
    // 5 - 8) = (-3, 6, -3); parallel inputs give the zero vector.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 2, 2}, {3, 3, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 out;
        Vec3::cross(c.a, c.b, &out);
        expectVec3(out, c.cross);
        // The destination may be one of the operands.
        Vec3 a = c.a;
        Vec3::cross(a, c.b, &a);
        expectVec3(a, c.cross);
    }
}

TEST(Vec3Test, Normalize) {
    struct Case { Vec3 in; Vec3 out; };
    // As with Vec2, the zero vector and one of length 1e-38 come back unchanged rather than being
    // divided by a near-zero length.
    const Case cases[] = {
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 0, -1}, {0, 0, -1}},
        {{2, -2, 1}, {2.0f / 3, -2.0f / 3, 1.0f / 3}},
        {{1e-38f, 0, 0}, {1e-38f, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        v.normalize();
        expectVec3(v, c.out);
    }
}

TEST(Vec4Test, ConstructAndSet) {
    Vec4 v;
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.w, 0);
    v.set(1, 2, 3, 4);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 3);
    EXPECT_EQ(v.w, 4);
}

}  // namespace
}  // namespace tovik
