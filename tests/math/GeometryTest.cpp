/*
 * Checks sizes, rectangles and 2D affine transforms. Size and Rect tests pin arithmetic, edge
 * positions, epsilon equality and inclusive edges in point and rectangle tests. Affine tests use a
 * transform with no trivial coefficient and compare results by applying transforms to points,
 * which fixes the order in which translate, rotate and concat act. The last test reads an affine
 * transform out of a column-major Mat4.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tovik/math/AffineTransform.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/Rect.h"
#include "tovik/math/Size.h"

namespace tovik {
namespace {

constexpr float kPi = 3.14159265358979f;

TEST(SizeTest, ArithmeticAndEquality) {
    EXPECT_TRUE(Size().equals(Size::ZERO));
    Size s(3, 4);
    s.setSize(5, 6);
    EXPECT_TRUE(s.equals(Size(5, 6)));
    EXPECT_TRUE((Size(1, 2) + Size(3, 5)).equals(Size(4, 7)));
    EXPECT_TRUE((Size(1, 2) - Size(3, 5)).equals(Size(-2, -3)));
    EXPECT_TRUE((Size(1, 2) * 2.5f).equals(Size(2.5f, 5)));

    // Equality allows a per-component difference of 1e-7 but not 2e-7, so the tolerance lies
    // between the two.
    EXPECT_TRUE(Size(0, 0).equals(Size(1e-7f, -1e-7f)));
    EXPECT_FALSE(Size(0, 0).equals(Size(2e-7f, 0)));
    EXPECT_FALSE(Size(0, 0).equals(Size(0, 2e-7f)));
}

TEST(RectTest, EdgesAndMiddle) {
    const Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.getMinX(), 10);
    // The middle is origin plus half the size: 10 + 30 / 2 = 25, and 20 + 40 / 2 = 40.
    EXPECT_EQ(r.getMidX(), 25);
    EXPECT_EQ(r.getMaxX(), 40);
    EXPECT_EQ(r.getMinY(), 20);
    EXPECT_EQ(r.getMidY(), 40);
    EXPECT_EQ(r.getMaxY(), 60);

    Rect changed;
    EXPECT_TRUE(changed.equals(Rect::ZERO));
    changed.setRect(1, 2, 3, 4);
    EXPECT_TRUE(changed.equals(Rect(1, 2, 3, 4)));
    // Within the float epsilon (tested near zero, where a float can hold such a small gap).
    EXPECT_TRUE(Rect::ZERO.equals(Rect(1e-7f, -1e-7f, 1e-7f, -1e-7f)));
    EXPECT_FALSE(Rect::ZERO.equals(Rect(0, 0, 0, 2e-7f)));
    // A difference of 0.001 in one component is far past the tolerance.
    EXPECT_FALSE(changed.equals(Rect(1, 2.001f, 3, 4)));
    EXPECT_FALSE(changed.equals(Rect(1, 2, 3.001f, 4)));
}

TEST(RectTest, ContainsPointIncludesEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case { Vec2 p; bool inside; };
    const Case cases[] = {
        {{5, 5}, true},    {{0, 0}, true},       {{10, 10}, true},  {{0, 10}, true},
        {{10, 5}, true},   {{-0.01f, 5}, false}, {{5, 10.01f}, false},
        {{10.01f, 0}, false}, {{5, -0.01f}, false},
    };
    // Both edges count as inside: 0 and 10 are included, and 0.01 beyond either is outside.
    for (const Case& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << ", " << c.p.y;
}

TEST(RectTest, IntersectsRectIncludingSharedEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case { Rect other; bool intersects; };
    const Case cases[] = {
        {{5, 5, 10, 10}, true},     // overlapping corner
        {{2, 2, 2, 2}, true},       // inside
        {{-5, -5, 20, 20}, true},   // around
        {{10, 0, 5, 5}, true},      // shares the right edge
        {{0, 10, 5, 5}, true},      // shares the top edge
        {{10, 10, 1, 1}, true},     // touches a corner
        {{10.1f, 0, 5, 5}, false},  // right of
        {{-5.1f, 0, 5, 5}, false},  // left of
        {{0, 10.1f, 5, 5}, false},  // above
        {{0, -5.1f, 5, 5}, false},  // below
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.intersects) << c.other.origin.x << ", " << c.other.origin.y;
        // Each case is checked both ways round, so the test is symmetric; touching edges or
        // corners counts as intersecting, and a 0.1 gap does not.
        EXPECT_EQ(c.other.intersectsRect(r), c.intersects) << c.other.origin.x << ", " << c.other.origin.y;
    }
}

void expectTransformNear(const AffineTransform& actual, const AffineTransform& expected) {
    EXPECT_NEAR(actual.a, expected.a, 1e-5);
    EXPECT_NEAR(actual.b, expected.b, 1e-5);
    EXPECT_NEAR(actual.c, expected.c, 1e-5);
    EXPECT_NEAR(actual.d, expected.d, 1e-5);
    // The translation parts are compared with the looser tolerance.
    EXPECT_NEAR(actual.tx, expected.tx, 1e-4);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-4);
}

void expectPointNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
}

// A shear, a scale, a rotation and a translation at once, so no coefficient is trivially 0 or 1.
const AffineTransform kGeneral{1.5f, 0.5f, -0.25f, 2.0f, 3.0f, -4.0f};

TEST(AffineTransformTest, PointApply) {
    struct Case { AffineTransform t; Vec2 in; Vec2 out; };
    const Case cases[] = {
        {AffineTransform::IDENTITY, {3, 4}, {3, 4}},
        {{2, 0, 0, 3, 10, 20}, {1, 1}, {12, 23}},
        {kGeneral, {2, 4}, {1.5f * 2 - 0.25f * 4 + 3, 0.5f * 2 + 2 * 4 - 4}},
        {{0, 1, -1, 0, 0, 0}, {1, 0}, {0, 1}},
    };
    for (const Case& c : cases) expectPointNear(__TKPointApplyAffineTransform(c.in, c.t), c.out);

    // Summed in double: 2^24 + 1 + 1 would stay at 2^24 in float arithmetic.
    const AffineTransform shift{1, 0, 1, 1, 1, 0};
    // Here x' = x + y + 1 with x = 2^24 and y = 1.
    EXPECT_EQ(__TKPointApplyAffineTransform(Vec2(16777216.0f, 1), shift).x, 16777218.0f);
}

TEST(AffineTransformTest, TranslateAndRotateApplyBeforeTheTransform) {
    const AffineTransform scale{2, 0, 0, 2, 1, 1};
    const AffineTransform translated = AffineTransformTranslate(scale, 3, 4);
    // The offset passes through the existing coefficients: tx = 2 * 3 + 1 = 7 and ty = 2 * 4 + 1 =
    // 9.
    expectTransformNear(translated, {2, 0, 0, 2, 7, 9});

    const AffineTransform rotated = AffineTransformRotate(AffineTransform::IDENTITY, kPi / 2);
    // Rotating by a half pi puts cos in a and d and sin in b and -sin in c.
    expectTransformNear(rotated, {0, 1, -1, 0, 0, 0});
    expectPointNear(__TKPointApplyAffineTransform(Vec2(1, 0), rotated), Vec2(0, 1));

    // Both equal t after the elementary transform, checked on a sample point.
    const Vec2 p(2, -3);
    const AffineTransform rotation{std::cos(0.3f), std::sin(0.3f), -std::sin(0.3f), std::cos(0.3f), 0, 0};
    expectPointNear(__TKPointApplyAffineTransform(p, AffineTransformRotate(kGeneral, 0.3f)),
                    __TKPointApplyAffineTransform(__TKPointApplyAffineTransform(p, rotation), kGeneral));
    expectPointNear(__TKPointApplyAffineTransform(p, AffineTransformTranslate(kGeneral, 5, 6)),
                    __TKPointApplyAffineTransform(Vec2(7, 3), kGeneral));
    // The rotation keeps the translation.
    EXPECT_EQ(AffineTransformRotate(kGeneral, 1.0f).tx, kGeneral.tx);
    EXPECT_EQ(AffineTransformRotate(kGeneral, 1.0f).ty, kGeneral.ty);
}

TEST(AffineTransformTest, ConcatAppliesTheFirstThenTheSecond) {
    const AffineTransform moveRight{1, 0, 0, 1, 1, 0};
    const AffineTransform doubleSize{2, 0, 0, 2, 0, 0};
    // moveRight first, then doubleSize: (1, 1) goes to (2, 1) and then (4, 2); the reverse order
    // gives (2, 2) and then (3, 2).
    expectPointNear(__TKPointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(moveRight, doubleSize)),
                    Vec2(4, 2));
    expectPointNear(__TKPointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(doubleSize, moveRight)),
                    Vec2(3, 2));

    // A rotation with 0.8 and 0.6 as cosine and sine, plus a translation, so the concat covers
    // every coefficient.
    const AffineTransform second{0.8f, -0.6f, 0.6f, 0.8f, -2, 5};
    const Vec2 p(1.5f, -2.5f);
    expectPointNear(__TKPointApplyAffineTransform(p, AffineTransformConcat(kGeneral, second)),
                    __TKPointApplyAffineTransform(__TKPointApplyAffineTransform(p, kGeneral), second));
}

TEST(AffineTransformTest, Invert) {
    // Inverting scales 2 and 4 gives 0.5 and 0.25, and the translation becomes -6 / 2 = -3 and -8
    // / 2 = -2.
    expectTransformNear(AffineTransformInvert({2, 0, 0, 4, 6, 8}), {0.5f, 0, 0, 0.25f, -3, -2});
    expectTransformNear(AffineTransformConcat(kGeneral, AffineTransformInvert(kGeneral)),
                        AffineTransform::IDENTITY);
    expectTransformNear(AffineTransformConcat(AffineTransformInvert(kGeneral), kGeneral),
                        AffineTransform::IDENTITY);
}

TEST(AffineTransformTest, RectApplyGivesTheBoundingBox) {
    struct Case { AffineTransform t; Rect in; Rect out; };
    const Case cases[] = {
        {AffineTransform::IDENTITY, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {{2, 0, 0, 3, 10, 20}, {1, 1, 2, 2}, {12, 23, 4, 6}},
        {{0, 1, -1, 0, 0, 0}, {0, 0, 2, 1}, {-1, 0, 1, 2}},   // quarter turn
        {{-1, 0, 0, 1, 0, 0}, {1, 0, 2, 1}, {-3, 0, 2, 1}},   // mirrored
        {{0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 0, 0}, {0, 0, 1, 1},
         {-0.70710678f, 0, 1.41421356f, 1.41421356f}},       // eighth turn
    };
    for (const Case& c : cases) {
        const Rect r = RectApplyAffineTransform(c.in, c.t);
        EXPECT_NEAR(r.origin.x, c.out.origin.x, 1e-5);
        EXPECT_NEAR(r.origin.y, c.out.origin.y, 1e-5);
        EXPECT_NEAR(r.size.width, c.out.size.width, 1e-5);
        EXPECT_NEAR(r.size.height, c.out.size.height, 1e-5);
    }
}

TEST(AffineTransformTest, FromColumnMajorMatrix) {
    const Mat4 m(1, 2, 3, 4,
                 5, 6, 7, 8,
                 9, 10, 11, 12,
                 13, 14, 15, 16);
    AffineTransform t;
    GLToCGAffine(m.m, &t);
    // The transform takes m[0], m[1], m[4], m[5], m[12] and m[13], which are 1, 5, 2, 6, 4 and 8
    // for rows given in the order 1 to 16.
    expectTransformNear(t, {1, 5, 2, 6, 4, 8});
}

}  // namespace
}  // namespace tovik
