/*
 * Implements the 2D affine operations declared in the header. A transform can be applied to a
 * point, computed in double precision, or to a rectangle, by bounding its four transformed
 * corners. New transforms come from translating, rotating, concatenating or inverting, and one can
 * be read out of a column-major 4 x 4 matrix. Every function except GLToCGAffine returns a fresh
 * transform and leaves its inputs alone; GLToCGAffine writes through its pointer.
 */
#include "tovik/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace tovik {

Vec2 __TKPointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = point.x;
    const double y = point.y;
    // Products are summed in double and rounded to float once. Example: a = 2, c = 0, tx = 1 maps
    // x = 3 to 2·3 + 0·4 + 1 = 7.
    return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
                static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty));
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();

    // All four corners are needed because a rotation or shear can put any of them at an extreme.
    // Example: (0, 0, 2, 1) under a = 0, b = 1, c = -1, d = 0 gives corners (0,0), (0,2), (-1,0),
    // (-1,2), so the result is Rect(-1, 0, 1, 2).
    const Vec2 bottomLeft = __TKPointApplyAffineTransform(Vec2(left, bottom), t);
    const Vec2 bottomRight = __TKPointApplyAffineTransform(Vec2(right, bottom), t);
    const Vec2 topLeft = __TKPointApplyAffineTransform(Vec2(left, top), t);
    const Vec2 topRight = __TKPointApplyAffineTransform(Vec2(right, top), t);

    const float minX = std::min({bottomLeft.x, bottomRight.x, topLeft.x, topRight.x});
    const float maxX = std::max({bottomLeft.x, bottomRight.x, topLeft.x, topRight.x});
    const float minY = std::min({bottomLeft.y, bottomRight.y, topLeft.y, topRight.y});
    const float maxY = std::max({bottomLeft.y, bottomRight.y, topLeft.y, topRight.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float x, float y) {
    AffineTransform result = t;
    // The translation is pushed through t's linear part. Example: a = d = 2 with translate(3, 0)
    // gives tx = 0 + 2·3 = 6.
    result.tx = t.tx + t.a * x + t.c * y;
    result.ty = t.ty + t.b * x + t.d * y;
    return result;
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    AffineTransform result = t;
    // The linear part times the rotation whose first column is (cos, sin). tx and ty are copied
    // because the rotation acts first, about the origin.
    result.a = c * t.a + s * t.c;
    result.b = c * t.b + s * t.d;
    result.c = c * t.c - s * t.a;
    result.d = c * t.d - s * t.b;
    return result;
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    // Starts as identity, but all six fields are overwritten below.
    AffineTransform result;
    result.a = t1.a * t2.a + t1.b * t2.c;
    result.b = t1.a * t2.b + t1.b * t2.d;
    result.c = t1.c * t2.a + t1.d * t2.c;
    result.d = t1.c * t2.b + t1.d * t2.d;
    // t1's translation is carried through t2's linear part, then t2's own is added. Example: t1
    // translates by (1, 0) and t2 scales by 2, so tx = 1·2 + 0 + 0 = 2.
    result.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    result.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return result;
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // A zero determinant makes k infinite rather than failing. Example: a = 2, d = 4, tx = 6, ty =
    // 8 gives k = 1/8, a' = 0.5, d' = 0.25, tx' = -3, ty' = -2, and 0.5·(2x + 6) - 3 = x.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    AffineTransform result;
    result.a = t.d * k;
    result.b = -t.b * k;
    result.c = -t.c * k;
    result.d = t.a * k;
    result.tx = k * (t.c * t.ty - t.d * t.tx);
    result.ty = k * (t.b * t.tx - t.a * t.ty);
    return result;
}

// m[0], m[1] are the x and y rows of the first column, m[4], m[5] of the second, and m[12], m[13]
// the translation. The z row and column are dropped, so m must hold at least 14 floats.
void GLToCGAffine(const float* m, AffineTransform* t) {
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

}  // namespace tovik
