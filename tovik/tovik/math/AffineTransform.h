#pragma once
// A 2D affine transform: (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
//
// The node tree composes these for its parent and world transforms; angles are radians.

#include "tovik/math/Rect.h"
#include "tovik/math/Vec2.h"

namespace tovik {

struct AffineTransform {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// The point under t, computed in double precision.
Vec2 __TKPointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The bounding rectangle of the rect's four corners under t.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
// translation(x, y) applied first, then t.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float x, float y);
// rotation(angle) applied first, then t; the translation is kept.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
// t1 applied first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// The inverse. A singular transform (a·d = b·c) is not caught: its inverse holds infinities or
// NaN, so points mapped through it compare false with everything rather than landing
// somewhere plausible.
AffineTransform AffineTransformInvert(const AffineTransform& t);
// The 2D part of a column-major 4 x 4 matrix.
void GLToCGAffine(const float* m, AffineTransform* t);

}  // namespace tovik
